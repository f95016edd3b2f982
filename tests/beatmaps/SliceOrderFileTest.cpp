// The slice order file's grammar: a name, numbers, separators, and where each number goes.

#include "beatmaps/SliceOrderFile.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::AsBytes;

// The fields a reading leaves after a load, as the record's file reader copies it in: what
// the file leaves out stays as it was.
struct After {
    // Only the part after the last separator changes when the file names a sound, so the folder of
    // the path before is kept.
    std::string sound;
    int64_t sourceBytes;
    float maxSpeed;
};

// Each optional field falls back to the value before when the file did not set it. "BOLS 1" sets
// the name and a byte count of 1 but no cap, so maxSpeed stays at the cap passed in. The step
// order is not carried here, because the reading holds a complete table of its own.
After Apply(const beatmaps::SliceOrderReading& r, const After& before) {
    return {r.soundName ? beatmaps::OtherSoundPath(before.sound, *r.soundName) : before.sound,
            r.nSourceBytes.value_or(before.sourceBytes), r.fMaxSpeed.value_or(before.maxSpeed)};
}

// It would take a cap of 50 to produce this value and no case has one, so 0.5 in a result means
// that the file set no cap.
constexpr float kCapBefore = 0.5f; // a cap an earlier file left

struct OrderCase {
    const char* name;
    std::string file;
    std::string soundBefore;
    std::string soundAfter;
    int64_t sourceBytes;
    float maxSpeed;
    std::vector<uint16_t> order; // every further entry is 0
};

// A name decides what the numbers after it mean: first the byte count, then the cap in hundredths,
// then the steps. Without a name there is no byte count, so "900 90 3" gives a cap of 9 and the
// steps 90, 3. A later name starts the count again: in "90 1 BOLS 900 95 2" the 1 goes to entry 0,
// then 900 and 95 become byte count and cap, and 2 overwrites entry 0.
std::vector<OrderCase> OrderCases() {
    return {
        {"name, byte count, cap, steps",
         "BOLS 900 90 3 2 1 0\n",
         "C:\\s\\a.wav",
         "C:\\s\\BOLS.wav",
         900,
         0.899999976f,
         {3, 2, 1, 0}},
        {"forward slashes end a folder too",
         "BOLS 900 90 3",
         "/snd/taal/a.wav",
         "/snd/taal/BOLS.wav",
         900,
         0.899999976f,
         {3}},
        {"the last separator of either kind",
         "BOLS 1",
         "C:\\x/y\\a.wav",
         "C:\\x/y\\BOLS.wav",
         1,
         kCapBefore,
         {}},
        {"no folder", "BOLS 1", "a.wav", "BOLS.wav", 1, kCapBefore, {}},
        {"cap 120 through the float 0.01", "120", "a.wav", "a.wav", 0, 1.19999993f, {}},
        {"cap 100 is exactly 1", "100 7", "a.wav", "a.wav", 0, 1.0f, {7}},
        {"no name: cap, then steps",
         "900 90 3 2 1 0\n",
         "a.wav",
         "a.wav",
         0,
         9.0f,
         {90, 3, 2, 1, 0}},
        {"commas separate", "90,1,0,3,2", "a.wav", "a.wav", 0, 0.899999976f, {1, 0, 3, 2}},
        {"a name at the very end", "90 1 BOLS", "s/a.wav", "s/BOLS.wav", 0, 0.899999976f, {1}},
        {"a name in the middle restarts the counter",
         "90 1 BOLS 900 95 2",
         "a.wav",
         "BOLS.wav",
         900,
         0.949999988f,
         {2}},
        {"a second capitalised word separates", "BOLS X 5", "a.wav", "BOLS.wav", 5, kCapBefore, {}},
        {"lower case is no name", "bols 900 3", "a.wav", "a.wav", 0, 9.0f, {3}},
        {"digits, lower case and more belong to a name",
         "Bols_2x:b\xE9 10 90",
         "a.wav",
         "Bols_2x:b\xE9.wav",
         10,
         0.899999976f,
         {}},
        {"a minus separates", "-1 -2", "a.wav", "a.wav", 0, 0.00999999978f, {2}},
        {"steps keep the low 16 bits", "100 65537 70000", "a.wav", "a.wav", 0, 1.0f, {1, 4464}},
        {"the cap is unsigned 32-bit, wrapping",
         "4294967297",
         "a.wav",
         "a.wav",
         0,
         0.00999999978f,
         {}},
        // 3000000000 read as signed would be negative.
        {"the cap is the unsigned value of its digits",
         "3000000000",
         "a.wav",
         "a.wav",
         0,
         30000000.0f,
         {}},
        {"the byte count is signed",
         "BOLS 4294967295 1",
         "a.wav",
         "BOLS.wav",
         -1,
         0.00999999978f,
         {}},
        // The byte after a number goes with it, so the A cannot start a name: BC does.
        {"the byte ending a number is consumed", "123ABC 5", "a.wav", "BC.wav", 5, 1.23000002f, {}},
        {"a point separates", "90.5 7", "a.wav", "a.wav", 0, 0.899999976f, {5, 7}},
        {"empty file", "", "a.wav", "a.wav", 0, kCapBefore, {}},
        {"no digits", "just words, no NUMBERS", "a.wav", "NUMBERS.wav", 0, kCapBefore, {}},
    };
}

TEST(SliceOrderFile, Grammar) {
    for (const OrderCase& c : OrderCases()) {
        SCOPED_TRACE(c.name);
        const beatmaps::SliceOrderReading reading = beatmaps::ReadSliceOrder(AsBytes(c.file));
        // The byte count before is 0, so the cases without a name expect 0 and any other value
        // must come from the file.
        const After after = Apply(reading, {c.soundBefore, 0, kCapBefore});

        EXPECT_EQ(after.sound, c.soundAfter);
        EXPECT_EQ(after.sourceBytes, c.sourceBytes);
        // The comparison is exact on purpose of the table's values: 120 times the float 0.01 gives
        // 1.19999993, the float just below 1.2f, and a tolerance would accept both.
        EXPECT_EQ(after.maxSpeed, c.maxSpeed);
        std::vector<uint16_t> expected = c.order;
        // Padding with zeros to the full table makes the comparison cover the entries that the
        // file does not reach as well.
        expected.resize(beatmaps::kMapEntries, 0);
        EXPECT_EQ(std::vector<uint16_t>(reading.order.begin(), reading.order.end()), expected);
    }
}

TEST(SliceOrderFile, CapacityOfTheTableAndTheName) {
    // The 0 and the 100 take the places of byte count and cap, so that the numbers added below all
    // land in the step order.
    std::string file = std::string(200, 'N') + " 0 100";
    for (int k = 1; k <= 600; ++k)
        file += " " + std::to_string(k);
    const beatmaps::SliceOrderReading reading = beatmaps::ReadSliceOrder(AsBytes(file));
    const After after = Apply(reading, {"/s/a.wav", 0, kCapBefore});

    // Of the 200 letters 127 are kept, and the numbers after the long name still find their
    // places.
    EXPECT_EQ(after.sound, "/s/" + std::string(127, 'N') + ".wav");
    EXPECT_EQ(after.maxSpeed, 1.0f);
    // Step k + 1 sits in entry k. Had the 513th number wrapped round instead of being dropped,
    // entry 0 would hold 513.
    EXPECT_EQ(reading.order[0], 1);
    EXPECT_EQ(reading.order[511], 512);
}

} // namespace
