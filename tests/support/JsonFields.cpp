/*
 * Finds a field by searching for its quoted key and colon, so the first match counts at whatever
 * depth, and no space may stand before the value.
 */
#include "tests/support/JsonFields.h"

#include <sstream>

namespace testsupport {

std::vector<double> JsonNumbers(const std::string& json, const std::string& key) {
    std::vector<double> values;
    const std::string opening = "\"" + key + "\":[";
    const size_t at = json.find(opening);
    if (at == std::string::npos)
        return values;
    std::istringstream in(json.substr(at + opening.size()));
    double value;
    char separator = ',';
    // For "[1,2.5]" the comma after 1 continues the loop and the bracket after 2.5 ends it; an
    // empty array fails at the first number.
    while (separator == ',' && in >> value) {
        values.push_back(value);
        in >> separator;
    }
    return values;
}

std::string JsonScalar(const std::string& json, const std::string& key) {
    const std::string opening = "\"" + key + "\":";
    const size_t at = json.find(opening);
    if (at == std::string::npos)
        return "";
    const size_t from = at + opening.size();
    return json.substr(from, json.find_first_of(",}", from) - from);
}

} // namespace testsupport
