// The host's tala table, and the tala a sound carries in its name.

#include "hosts/orvex-host/Talas.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Holds the tala table to rows written out by hand, then checks what is derived from it. FindTala
// gives the entry for a name, and the other helpers turn an entry into text or place a matra in
// its vibhag. TalaOfSound goes the other way, from a sound's path to an entry, or null when no
// tala is named.
struct TalaCase {
    const char* name;
    int beats;
    const char* vibhags;
    // One mark a vibhag, in order, so its length is also the expected number of vibhags.
    std::vector<const char*> marks;
    const char* samBol;
};

TEST(TalasTest, EachTalaHasItsBeatsVibhagsMarksAndBols) {
    const TalaCase cases[] = {
        {"teentaal", 16, "4+4+4+4", {"X", "2", "0", "3"}, "dha"},
        {"jhaptaal", 10, "2+3+2+3", {"X", "2", "0", "3"}, "dhi"},
        {"rupak", 7, "3+2+2", {"0", "1", "2"}, "tin"},
        {"ektaal", 12, "2+2+2+2+2+2", {"X", "0", "2", "0", "3", "4"}, "dhin"},
        {"keherwa", 8, "4+4", {"X", "0"}, "dha"},
        {"dadra", 6, "3+3", {"X", "0"}, "dha"},
        {"jhoomra", 14, "3+4+3+4", {"X", "2", "0", "3"}, "dhin"},
        {"deepchandi", 14, "3+4+3+4", {"X", "2", "0", "3"}, "dha"},
        {"dhamar", 14, "5+2+3+4", {"X", "2", "0", "3"}, "ka"},
        {"tilwada", 16, "4+4+4+4", {"X", "2", "0", "3"}, "dha"},
        {"adachautaal", 14, "2+2+2+2+2+2+2", {"X", "2", "0", "3", "0", "4", "0"}, "dhin"},
        {"chautaal", 12, "2+2+2+2+2+2", {"X", "0", "2", "0", "3", "4"}, "dha"},
        {"sooltaal", 10, "2+2+2+2+2", {"X", "0", "2", "3", "0"}, "dha"},
        {"matta", 9, "2+2+2+3", {"X", "2", "0", "3"}, "dha"},
        {"panchamsawari", 15, "3+4+4+4", {"X", "2", "0", "3"}, "dhi"},
        {"addha", 16, "4+4+4+4", {"X", "2", "0", "3"}, "dha"},
    };
    // Equal sizes plus a lookup of each name below mean that a tala added to the table needs a row
    // here too.
    ASSERT_EQ(host::Talas().size(), std::size(cases));
    for (const TalaCase& c : cases) {
        SCOPED_TRACE(c.name);
        const host::Tala* tala = host::FindTala(c.name);
        ASSERT_NE(tala, nullptr);
        EXPECT_EQ(tala->beats, c.beats);
        EXPECT_EQ(host::VibhagText(*tala), c.vibhags);
        // Stops the test before the loop could index past the shorter of the two lists.
        ASSERT_EQ(tala->vibhags.size(), c.marks.size());
        int sum = 0;
        for (size_t v = 0; v < c.marks.size(); ++v) {
            EXPECT_EQ(tala->vibhags[v].mark, c.marks[v]);
            sum += tala->vibhags[v].beats;
        }
        // The vibhags must fill the cycle exactly: for rupak 3 + 2 + 2 = 7.
        EXPECT_EQ(sum, c.beats);
        ASSERT_EQ(tala->bols.size(), size_t(c.beats)) << "one bol a matra";
        EXPECT_EQ(tala->bols[0], c.samBol);
    }
}

TEST(TalasTest, AMatraKnowsItsVibhag) {
    const host::Tala& jhaptaal = *host::FindTala("jhaptaal");
    // 2 + 3 + 2 + 3: matras 1, 3, 6 and 8 begin a vibhag.
    const int vibhagOf[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3};
    // Matras count from 1 but vibhags from 0: matra 6 reads vibhagOf[5], which is 2, the third
    // vibhag, and is the first matra in it.
    for (int matra = 1; matra <= 10; ++matra) {
        const host::MatraPlace place = host::PlaceOfMatra(jhaptaal, matra);
        EXPECT_EQ(place.vibhag, vibhagOf[matra - 1]) << "matra " << matra;
        EXPECT_EQ(place.first, matra == 1 || matra == 3 || matra == 6 || matra == 8)
            << "matra " << matra;
    }
}

TEST(TalasTest, ASoundCarriesItsTalaInItsName) {
    const std::pair<const char*, const char*> cases[] = {
        {"demo/teentaal.wav", "teentaal"},
        {"demo/teentaal-uneven.wav", "teentaal"},
        {"/usr/share/orvex/demo/Jhaptaal.wav", "jhaptaal"},
        {"lessons/slow_rupak_2.mp3", "rupak"},
        {"keherwa", "keherwa"},
        {"rupak/teentaal.wav", "teentaal"},      // the file's name, not its folder
        {"demo/teentaalx.wav", nullptr},         // a whole word only
        {"demo/adachautaal.wav", "adachautaal"}, // not the chautaal inside it
        {"demo/chautaal-dhrupad.wav", "chautaal"},
        {"demo/loop.wav", nullptr},
        {"", nullptr},
    };
    for (const auto& [path, tala] : cases) {
        const host::Tala* found = host::TalaOfSound(path);
        // A null expectation needs its own branch, as it cannot be compared with a name; in the
        // other, the null test comes first so that a missed tala fails without being dereferenced.
        if (tala == nullptr)
            EXPECT_EQ(found, nullptr) << path;
        else
            EXPECT_TRUE(found != nullptr && found->name == tala) << path;
    }
    // These are pointers, so both spellings must lead to the same entry, not merely to equal ones.
    EXPECT_EQ(host::FindTala("TeenTaal"), host::FindTala("teentaal"));
    EXPECT_EQ(host::FindTala("teen"), nullptr);
}

TEST(TalasTest, TheThekaIsWrittenWithABarBetweenVibhags) {
    const host::Tala& rupak = *host::FindTala("rupak");
    // With vibhags of 3, 2 and 2 the bars fall after the third and the fifth bol, and none closes
    // the line.
    EXPECT_EQ(host::ThekaText(rupak), "tin tin na | dhi na | dhi na");
    EXPECT_EQ(host::MarksText(rupak), "0 1 2");
}

} // namespace
