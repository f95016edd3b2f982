#include "tools/demolibrary/Bols.h"

#include <array>

namespace demolibrary {

namespace {

struct Known {
    std::string_view text;
    Syllable strokes;
};

const std::array<Known, 20>& KnownSyllables() {
    using S = Stroke;
    static const std::array<Known, 20> known = {{
        {"dhin", {S::Ge, S::Tin}},
        {"dha", {S::Ge, S::Ta}},
        {"dhi", {S::Ge, S::Tin}},
        {"ghe", {S::Ge}},
        {"tin", {S::Tin}},
        {"kat", {S::Ke}},
        {"ge", {S::Ge}},
        {"na", {S::Na}},
        {"ta", {S::Ta}},
        {"tu", {S::Tin}},
        {"ti", {S::Ti}},
        {"ra", {S::Ti}},
        {"ki", {S::Ke}},
        {"ke", {S::Ke}},
        {"ka", {S::Ke}},
        // Of the pakhawaj talas' thekas (chautaal, sooltaal) as the tabla plays them.
        {"din", {S::Tin}},
        {"di", {S::Tin}},
        {"ga", {S::Ge}},
        {"kra", {S::Ke, S::Ti}},
        {"-", {}},
    }};
    return known;
}

} // namespace

namespace {

// The longest spelling that fits is tried first, so that "dhin" is not read as "dhi" and a
// stray "n"; a shorter one where the longest leaves what no spelling reads ("kata" is ka ta,
// not kat and a stray "a").
bool ReadSyllables(std::string_view bol, std::vector<Syllable>& syllables) {
    if (bol.empty())
        return true;
    const Known* tried = nullptr;
    for (;;) {
        const Known* match = nullptr;
        for (const Known& known : KnownSyllables())
            if (bol.substr(0, known.text.size()) == known.text &&
                (tried == nullptr || known.text.size() < tried->text.size()) &&
                (match == nullptr || known.text.size() > match->text.size()))
                match = &known;
        if (match == nullptr)
            return false;
        syllables.push_back(match->strokes);
        if (ReadSyllables(bol.substr(match->text.size()), syllables))
            return true;
        syllables.pop_back();
        tried = match;
    }
}

} // namespace

std::optional<std::vector<Syllable>> SyllablesOfBol(std::string_view bol) {
    std::vector<Syllable> syllables;
    if (bol.empty() || !ReadSyllables(bol, syllables))
        return std::nullopt;
    return syllables;
}

} // namespace demolibrary
