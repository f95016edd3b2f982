// Script lines of any bytes through the runner's parser: the words a line splits into and the
// values read from them.

#include "hosts/orvex-host/ScriptRunner.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

bool IsQuoted(const std::string& word) {
    return word.front() == '"';
}

void CheckLine(const std::string& line) {
    std::vector<std::string> words;
    if (!host::SplitScriptLine(line, words)) {
        // Only an unterminated quote is refused.
        Check(line.find('"') != std::string::npos);
        return;
    }
    size_t at = 0;
    for (const std::string& word : words) {
        Check(!word.empty());
        // Each word is a piece of the line, in order.
        at = line.find(word, at);
        Check(at != std::string::npos);
        at += word.size();
        if (IsQuoted(word)) {
            Check(word.size() >= 2 && word.back() == '"' && word.find('"', 1) == word.size() - 1);
        } else {
            Check(word.find_first_of(" \t\r#") == std::string::npos);
        }
        const auto value = host::ParseScriptValue(word);
        // Text is exactly what stands between the quotes, and only quoted words are text.
        if (value && value->Type() == framework::VarType::Text)
            Check(IsQuoted(word) && value->GetText() == word.substr(1, word.size() - 2));
        else if (IsQuoted(word))
            Check(value && value->Type() == framework::VarType::Text);
        if (value && value->Type() == framework::VarType::Bool)
            Check(word == "true" || word == "false");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        CheckLine(text.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
