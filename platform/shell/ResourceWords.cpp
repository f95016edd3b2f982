/*
 * Splits a line in one pass from left to right, each branch moving i past what it consumed.
 */
#include "platform/shell/ResourceWords.h"

namespace shell {

std::optional<std::vector<std::string>> ResourceWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // There is no escape: the next quote closes the word.
            const size_t close = line.find('"', i + 1);
            if (close == line.npos)
                return std::nullopt;
            words.emplace_back(line.substr(i, close - i + 1));
            i = close + 1;
        } else {
            // A quote or '#' ends a bare word without a blank before it: ab"c d"#x gives ab and "c
            // d", the latter with its quotes.
            size_t end = line.find_first_of(" \t\r#\"", i);
            if (end == line.npos)
                end = line.size();
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

} // namespace shell
