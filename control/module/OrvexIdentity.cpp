/*
 * Parses the module's registration resource, a text with one class per line, into the two
 * identities that the class factories register from. ReadOrvexIdentity drops comments and blank
 * lines, takes the first word as the class name and passes the rest of the line to ReadClass,
 * which converts the values through Number and Threading. One malformed line rejects the whole
 * resource, so a caller gets both classes or nothing.
 */
#include "control/module/OrvexIdentity.h"

#include "platform/shell/ModuleResources.h"

#include <charconv>
#include <sstream>

namespace {

constexpr int32_t kRegistrationResource = 1;

template <class T> bool Number(const std::string& word, T& value) {
    // The whole word must be a decimal number that fits T. "12x" and "0x10" stop at the x, before
    // the end of the word, and 99999999999 overflows 32 bits; all three are refused.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

bool Threading(const std::string& word, framework::ThreadingModel& model) {
    if (word == "Apartment")
        model = framework::ThreadingModel::Apartment;
    else if (word == "Free")
        model = framework::ThreadingModel::Free;
    else if (word == "Both")
        model = framework::ThreadingModel::Both;
    else
        return false;
    return true;
}

// "NAME key value key value ...": false for a key or value it does not know.
bool ReadClass(std::istringstream& words, OrvexClassIdentity& identity) {
    std::string key;
    std::string value;
    // Pairs may come in any order. A key left out keeps the value identity already has, a repeated
    // key takes the last value, and a key without a value fails the line.
    while (words >> key) {
        if (!(words >> value))
            return false;
        const bool ok = key == "typename"     ? Number(value, identity.typeNameId)
                        : key == "bitmap"     ? Number(value, identity.bitmapId)
                        : key == "miscstatus" ? Number(value, identity.miscStatus)
                        : key == "threading"  ? Threading(value, identity.threading)
                                              : false;
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

std::optional<OrvexIdentity> ReadOrvexIdentity(const std::string& module) {
    auto bytes =
        shell::FindResource(module, shell::ResourceType::Registration, kRegistrationResource);
    if (!bytes)
        return std::nullopt;
    OrvexIdentity identity;
    bool haveControl = false;
    bool havePage = false;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    std::string line;
    while (std::getline(lines, line)) {
        // A line that holds only a comment is left without words and skipped below.
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string name;
        if (!(words >> name))
            continue;
        // A known name with a bad pair also ends in the last branch, just as an unknown name does.
        // A second valid line for the same class overwrites only the keys it gives.
        if (name == "control" && ReadClass(words, identity.control))
            haveControl = true;
        else if (name == "page" && ReadClass(words, identity.page))
            havePage = true;
        else
            return std::nullopt;
    }
    if (!haveControl || !havePage)
        return std::nullopt;
    return identity;
}
