/*
 * Splits a bol from left to right into known spellings and returns the strokes of each. One
 * unmatched remainder rejects the whole bol, so callers never get a partial reading.
 */
#include "tools/demolibrary/Bols.h"

#include <array>

namespace demolibrary {

namespace {

struct Known {
    std::string_view text;
    Syllable strokes;
};

// Entry order is free, since the lookup compares lengths. "-" maps to no strokes: a rest that
// still counts as a syllable and takes its share of the matra.
const std::array<Known, 16>& KnownSyllables() {
    using S = Stroke;
    static const std::array<Known, 16> known = {{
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
        {"-", {}},
    }};
    return known;
}

} // namespace

std::optional<std::vector<Syllable>> SyllablesOfBol(std::string_view bol) {
    std::vector<Syllable> syllables;
    // The longest spelling that fits wins, so that "dhin" is not read as "dhi" and a stray "n".
    while (!bol.empty()) {
        const Known* match = nullptr;
        for (const Known& known : KnownSyllables())
            if (bol.substr(0, known.text.size()) == known.text &&
                (match == nullptr || known.text.size() > match->text.size()))
                match = &known;
        if (match == nullptr)
            return std::nullopt;
        // "tirakita" goes ti, ra, ki, ta; every spelling is non-empty, so each pass shortens bol
        // and the loop ends.
        syllables.push_back(match->strokes);
        bol.remove_prefix(match->text.size());
    }
    if (syllables.empty())
        return std::nullopt;
    return syllables;
}

} // namespace demolibrary
