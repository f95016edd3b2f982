/*
 * Holds the tala tables as compile-time data and answers lookups and text requests from them. Each
 * tala has a table of vibhags and a table of bols, and kTalas joins them with a name and a beat
 * count. FindTala searches by name, and TalaOfSound feeds it the words of a file name one after
 * another. PlaceOfMatra and the text functions take a Tala and walk its vibhags in order, so they
 * rely on the tables agreeing with each other.
 */
#include "hosts/orvex-host/Talas.h"

#include <array>
#include <cctype>

namespace host {

namespace {

// For each tala the vibhag beats must add up to the beat count in kTalas, with one bol for each
// matra: here 4+4+4+4 = 16 and 16 bols. ThekaText takes its bol index from the vibhag beats, so a
// bols table shorter than their sum would be read past its end.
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
// TalaAccents gives the bass accent to matras 4 and 6 only, so the sam here is a light one.
constexpr std::string_view kRupakBols[] = {"tin", "tin", "na", "dhi", "na", "dhi", "na"};

constexpr Vibhag kEktaalVibhags[] = {{2, "X"}, {2, "0"}, {2, "2"}, {2, "0"}, {2, "3"}, {2, "4"}};
// A bol of several syllables, such as dhage or tirakita, is still one entry because it fills one
// matra.
constexpr std::string_view kEktaalBols[] = {"dhin", "dhin", "dhage", "tirakita", "tu",  "na",
                                            "kat",  "ta",   "dhage", "tirakita", "dhi", "na"};

constexpr Vibhag kKeherwaVibhags[] = {{4, "X"}, {4, "0"}};
constexpr std::string_view kKeherwaBols[] = {"dha", "ge", "na", "ti", "na", "ka", "dhi", "na"};

constexpr Vibhag kDadraVibhags[] = {{3, "X"}, {3, "0"}};
constexpr std::string_view kDadraBols[] = {"dha", "dhi", "na", "dha", "ti", "na"};

constexpr Vibhag kJhoomraVibhags[] = {{3, "X"}, {4, "2"}, {3, "0"}, {4, "3"}};
constexpr std::string_view kJhoomraBols[] = {"dhin",  "dha",      "tirakita", "dhin",    "dhin",
                                             "dhage", "tirakita", "tin",      "ta",      "tirakita",
                                             "dhin",  "dhin",     "dhage",    "tirakita"};

// A rest is written "-": the matra is counted, nothing is struck.
constexpr Vibhag kDeepchandiVibhags[] = {{3, "X"}, {4, "2"}, {3, "0"}, {4, "3"}};
constexpr std::string_view kDeepchandiBols[] = {"dha", "dhin", "-", "dha", "dha", "tin",  "-",
                                                "ta",  "tin",  "-", "dha", "dha", "dhin", "-"};

constexpr Vibhag kDhamarVibhags[] = {{5, "X"}, {2, "2"}, {3, "0"}, {4, "3"}};
constexpr std::string_view kDhamarBols[] = {"ka", "dhi", "ta", "dhi", "ta", "dha", "-",
                                            "ga", "ti",  "ta", "ti",  "ta", "ta",  "-"};

constexpr Vibhag kTilwadaVibhags[] = {{4, "X"}, {4, "2"}, {4, "0"}, {4, "3"}};
constexpr std::string_view kTilwadaBols[] = {"dha", "tirakita", "dhin", "dhin",     "dha",  "dha",
                                             "tin", "tin",      "ta",   "tirakita", "dhin", "dhin",
                                             "dha", "dha",      "dhin", "dhin"};

constexpr Vibhag kAdaChautaalVibhags[] = {{2, "X"}, {2, "2"}, {2, "0"}, {2, "3"},
                                          {2, "0"}, {2, "4"}, {2, "0"}};
constexpr std::string_view kAdaChautaalBols[] = {"dhin", "tirakita", "dhi", "na",       "tu",
                                                 "na",   "kat",      "ta",  "tirakita", "dhi",
                                                 "na",   "dhi",      "dhi", "na"};

constexpr Vibhag kChautaalVibhags[] = {{2, "X"}, {2, "0"}, {2, "2"}, {2, "0"}, {2, "3"}, {2, "4"}};
constexpr std::string_view kChautaalBols[] = {"dha", "dha", "din",  "ta",   "kita", "dha",
                                              "din", "ta",  "tita", "kata", "gadi", "gena"};

constexpr Vibhag kSooltaalVibhags[] = {{2, "X"}, {2, "0"}, {2, "2"}, {2, "3"}, {2, "0"}};
constexpr std::string_view kSooltaalBols[] = {"dha", "dha",  "din",  "ta",   "kita",
                                              "dha", "tita", "kata", "gadi", "gena"};

constexpr Vibhag kMattaVibhags[] = {{2, "X"}, {2, "2"}, {2, "0"}, {3, "3"}};
constexpr std::string_view kMattaBols[] = {"dha",  "dhin", "dha",  "tin", "ta",
                                           "dhin", "dha",  "dhin", "dha"};

constexpr Vibhag kPanchamSawariVibhags[] = {{3, "X"}, {4, "2"}, {4, "0"}, {4, "3"}};
constexpr std::string_view kPanchamSawariBols[] = {"dhi", "na",  "dhi", "dhi", "kat",
                                                   "dhi", "dhi", "na",  "ti",  "kra",
                                                   "tu",  "na",  "kat", "ta",  "tirakita"};

constexpr Vibhag kAddhaVibhags[] = {{4, "X"}, {4, "2"}, {4, "0"}, {4, "3"}};
constexpr std::string_view kAddhaBols[] = {"dha", "dhin", "-", "dha", "dha", "dhin", "-", "dha",
                                           "dha", "tin",  "-", "ta",  "ta",  "dhin", "-", "dha"};

// The Tala entries only view the tables above, so those must have static storage. Names are
// written as letters alone, without hyphen or digit, since TalaOfSound looks up unbroken runs of
// letters.
constexpr std::array kTalas = {
    Tala{"teentaal", 16, kTeentaalVibhags, kTeentaalBols},
    Tala{"jhaptaal", 10, kJhaptaalVibhags, kJhaptaalBols},
    Tala{"rupak", 7, kRupakVibhags, kRupakBols},
    Tala{"ektaal", 12, kEktaalVibhags, kEktaalBols},
    Tala{"keherwa", 8, kKeherwaVibhags, kKeherwaBols},
    Tala{"dadra", 6, kDadraVibhags, kDadraBols},
    Tala{"jhoomra", 14, kJhoomraVibhags, kJhoomraBols},
    Tala{"deepchandi", 14, kDeepchandiVibhags, kDeepchandiBols},
    Tala{"dhamar", 14, kDhamarVibhags, kDhamarBols},
    Tala{"tilwada", 16, kTilwadaVibhags, kTilwadaBols},
    Tala{"adachautaal", 14, kAdaChautaalVibhags, kAdaChautaalBols},
    Tala{"chautaal", 12, kChautaalVibhags, kChautaalBols},
    Tala{"sooltaal", 10, kSooltaalVibhags, kSooltaalBols},
    Tala{"matta", 9, kMattaVibhags, kMattaBols},
    Tala{"panchamsawari", 15, kPanchamSawariVibhags, kPanchamSawariBols},
    Tala{"addha", 16, kAddhaVibhags, kAddhaBols},
};

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which bytes of a non-ASCII file name can be where char is signed.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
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

// The pointer refers into kTalas, so it stays valid for the whole run and the caller must not free
// it.
const Tala* FindTala(std::string_view name) {
    for (const Tala& tala : kTalas)
        if (SameLetters(tala.name, name))
            return &tala;
    return nullptr;
}

const Tala* TalaOfSound(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    // Only the part after the last slash counts, so a folder named after a tala does not decide.
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !IsLetter(name[i]))
            ++i;
        // When only non-letters remain, the word is empty; it matches no tala, and i = end then
        // stops the loop.
        size_t end = i;
        while (end < name.size() && IsLetter(name[end]))
            ++end;
        if (const Tala* tala = FindTala(name.substr(i, end - i)))
            return tala;
        i = end;
    }
    return nullptr;
}

MatraPlace PlaceOfMatra(const Tala& tala, int matra) {
    int first = 1;
    for (size_t v = 0; v < tala.vibhags.size(); ++v) {
        // next is the first matra of the following vibhag. For matra 5 of teentaal the first pass
        // has next = 5 and moves on; the second has first = 5 and next = 9, giving vibhag 1 with
        // first true.
        const int next = first + tala.vibhags[v].beats;
        if (matra < next)
            return {int(v), matra == first};
        first = next;
    }
    // A matra beyond the end of the cycle is put in the last vibhag, never as its beginning.
    return {int(tala.vibhags.size()) - 1, false};
}

std::string MarksText(const Tala& tala) {
    std::string text;
    for (const Vibhag& vibhag : tala.vibhags) {
        if (!text.empty())
            text += ' ';
        text += vibhag.mark;
    }
    return text;
}

std::string ThekaText(const Tala& tala) {
    std::string text;
    int matra = 1;
    for (const Vibhag& vibhag : tala.vibhags) {
        if (!text.empty())
            text += " |";
        // matra runs on across the vibhags, as the bols are numbered through the whole cycle.
        for (int b = 0; b < vibhag.beats; ++b, ++matra)
            text += " " + std::string(tala.bols[size_t(matra - 1)]);
    }
    // Each bol brought a space before it, so the text starts with one to drop. The empty check is
    // needed because substr(1) throws on an empty string.
    return text.empty() ? text : text.substr(1);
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
