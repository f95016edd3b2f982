/*
 * Holds a constant table of five talas and answers lookups by name, by file name and by matra.
 * TalaOfSound cuts a file name into words and hands each to FindTala, which compares without case.
 * Both return pointers into the table, so a result stays valid while the program runs, and two
 * lookups of one tala can be compared by pointer.
 */
#include "hosts/orvex-host/Talas.h"

#include <array>
#include <cctype>

namespace host {

namespace {

// In each tala the vibhags' beats add up to `beats`, and there is one bol for each beat: 4+4+4+4 =
// 16 here. Code that indexes `bols` by matra relies on this, so change the three together.
constexpr Vibhag kTeentaalVibhags[] = {{4, "X"}, {4, "2"}, {4, "0"}, {4, "3"}};
constexpr std::string_view kTeentaalBols[] = {"dha",  "dhin", "dhin", "dha", "dha", "dhin",
                                              "dhin", "dha",  "dha",  "tin", "tin", "ta",
                                              "ta",   "dhin", "dhin", "dha"};

constexpr Vibhag kJhaptaalVibhags[] = {{2, "X"}, {3, "2"}, {2, "0"}, {3, "3"}};
constexpr std::string_view kJhaptaalBols[] = {"dhi", "na", "dhi", "dhi", "na",
                                              "ti",  "na", "dhi", "dhi", "na"};

// Rupak's sam falls on its khali, so its first vibhag carries the khali mark and the talis that
// follow are counted from 1.
constexpr Vibhag kRupakVibhags[] = {{3, "0"}, {2, "1"}, {2, "2"}};
constexpr std::string_view kRupakBols[] = {"tin", "tin", "na", "dhi", "na", "dhi", "na"};

constexpr Vibhag kEktaalVibhags[] = {{2, "X"}, {2, "0"}, {2, "2"}, {2, "0"}, {2, "3"}, {2, "4"}};
constexpr std::string_view kEktaalBols[] = {"dhin", "dhin", "dhage", "tirakita", "tu",  "na",
                                            "kat",  "ta",   "dhage", "tirakita", "dhi", "na"};

constexpr Vibhag kKeherwaVibhags[] = {{4, "X"}, {4, "0"}};
constexpr std::string_view kKeherwaBols[] = {"dha", "ge", "na", "ti", "na", "ka", "dhi", "na"};

constexpr std::array kTalas = {
    Tala{"teentaal", 16, kTeentaalVibhags, kTeentaalBols},
    Tala{"jhaptaal", 10, kJhaptaalVibhags, kJhaptaalBols},
    Tala{"rupak", 7, kRupakVibhags, kRupakBols},
    Tala{"ektaal", 12, kEktaalVibhags, kEktaalBols},
    Tala{"keherwa", 8, kKeherwaVibhags, kKeherwaBols},
};

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // tolower is undefined for negative char values, hence the casts to unsigned char.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::span<const Tala> Talas() {
    return kTalas;
}

const Tala* FindTala(std::string_view name) {
    for (const Tala& tala : kTalas)
        if (SameLetters(tala.name, name))
            return &tala;
    return nullptr;
}

const Tala* TalaOfSound(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !IsLetter(name[i]))
            ++i;
        size_t end = i;
        while (end < name.size() && IsLetter(name[end]))
            ++end;
        // Only a whole word matches: "02-slow-rupak.mp3" tries "slow", then "rupak", and stops
        // there. If no letters are left the word is empty, matches no tala, and the loop ends.
        if (const Tala* tala = FindTala(name.substr(i, end - i)))
            return tala;
        i = end;
    }
    return nullptr;
}

MatraPlace PlaceOfMatra(const Tala& tala, int matra) {
    // `first` is the matra that opens vibhag `v`. For matra 4 of rupak (3+2+2), 4 < 4 fails, then
    // 4 < 6 gives vibhag 1 with its mark.
    int first = 1;
    for (size_t v = 0; v < tala.vibhags.size(); ++v) {
        const int next = first + tala.vibhags[v].beats;
        if (matra < next)
            return {int(v), matra == first};
        first = next;
    }
    // A matra past the last beat counts as inside the last vibhag, never as its beginning.
    return {int(tala.vibhags.size()) - 1, false};
}

std::string VibhagText(const Tala& tala) {
    std::string text;
    for (const Vibhag& vibhag : tala.vibhags) {
        if (!text.empty())
            text += '+';
        text += std::to_string(vibhag.beats);
    }
    return text;
}

} // namespace host
