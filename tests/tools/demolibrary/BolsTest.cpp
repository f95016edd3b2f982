// From bols to strokes: every theka the host knows can be played.

#include "tools/demolibrary/Bols.h"
#include "hosts/orvex-host/Talas.h"

#include <gtest/gtest.h>

namespace {

using demolibrary::Stroke;
using demolibrary::Syllable;

TEST(BolsTest, BolsSplitIntoTheSyllablesOfTheirMatra) {
    using S = Stroke;
    // The outer list holds a bol's syllables in order, the inner one the strokes of a syllable:
    // dhage is ge with ta, then ge alone. A rest is one syllable without strokes, not an empty
    // list.
    const std::pair<const char*, std::vector<Syllable>> cases[] = {
        {"dha", {{S::Ge, S::Ta}}},
        {"dhin", {{S::Ge, S::Tin}}},
        {"dhi", {{S::Ge, S::Tin}}},
        {"tin", {{S::Tin}}},
        {"dhage", {{S::Ge, S::Ta}, {S::Ge}}},
        {"tirakita", {{S::Ti}, {S::Ti}, {S::Ke}, {S::Ta}}},
        {"kat", {{S::Ke}}},
        {"-", {{}}},
        {"kata", {{S::Ke}, {S::Ta}}}, // not kat and a stray a
        {"gadi", {{S::Ge}, {S::Tin}}},
        {"kra", {{S::Ke, S::Ti}}},
    };
    for (const auto& [bol, syllables] : cases) {
        const auto got = demolibrary::SyllablesOfBol(bol);
        // Stops the test before the empty result would be dereferenced.
        ASSERT_TRUE(got.has_value()) << bol;
        EXPECT_EQ(*got, syllables) << bol;
    }
    // A bol must match to its end: dhax begins with a known one and still fails.
    for (const char* unknown : {"", "xa", "dhax", "dh"})
        EXPECT_FALSE(demolibrary::SyllablesOfBol(unknown).has_value()) << unknown;
}

// A tala added to the host with a bol that SyllablesOfBol does not know fails here.
TEST(BolsTest, EveryThekaOfTheTableHasStrokes) {
    for (const host::Tala& tala : host::Talas())
        for (std::string_view bol : tala.bols)
            EXPECT_TRUE(demolibrary::SyllablesOfBol(bol).has_value()) << tala.name << ": " << bol;
}

} // namespace
