// Building the slice tables: the copies, the snap pass, the adjust pass, and the two automation
// methods around them.

#include "tests/control/LoadTables.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using beatmapstest::LoadTables;
using beatmapstest::Prefix;
using testsupport::BeatMapFile;

// Fills the record's input maps and checks the tables BuildSliceTables derives from them.
// SliceStarts follows BeatMap, while SliceGrid follows BeatMap or, with a slice order, AltBeatMap,
// and is then snapped and adjusted. The settings for both passes are read during the build, so
// they must be in place before the call. Later tests reach the same step through a load from
// companion files and through the dispatch map.
void SetMap(float* map, const std::vector<float>& values, float scale = 1.0f) {
    for (size_t k = 0; k < values.size(); ++k)
        map[k] = values[k] / scale;
}

// Scaling by 8 is exact in binary floating point, so the snap tests can compare with plain
// equality.
std::vector<float> Scaled(const float* table, size_t count, float scale) {
    std::vector<float> out = Prefix(table, count);
    for (float& v : out)
        v *= scale;
    return out;
}

// Positions are given in eighths because the pass runs with eight divisions to the loop, so a
// whole number here is a division.
struct SnapCase {
    const char* name;
    std::vector<float> grid;     // in eighths of the loop
    std::vector<float> expected; // in eighths of the loop
};

// N = 2 divisions a beat x 1 cycle x 4 beats = 8, threshold 1 division.
TEST(SliceTables, SnapPass) {
    // In the first case 0.9375 moves up to 1 and 2.0625 back to 2. In the second, 2.09375 stays
    // put although the threshold is a whole division.
    const SnapCase cases[] = {
        {"slightly early and late entries",
         {0, 0.9375f, 2.0625f, 3, 3.9375f, 5, 6, 7, 8},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"an early entry, then one farther past its division",
         {0, 0.9375f, 2.09375f, 3, 3.9375f, 5, 6, 7, 8},
         {0, 1, 2.09375f, 3, 4, 5, 6, 7, 8}},
        {"two entries near one division",
         {0, 1, 1.9375f, 2.125f, 3, 4, 5, 6, 7, 8},
         {0, 1, 2, 2.125f, 3, 4, 5, 6, 7, 8}},
        {"a division without an entry",
         {0, 1, 3.125f, 4, 5, 6, 7, 8},
         {0, 1, 3.125f, 3, 4, 5, 6, 8}},
        {"already on the grid", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctrl = std::make_unique<COrvexCtrl>();
        SetMap(ctrl->BeatMap, c.grid, 8.0f);
        // The index is one past the last map entry. The build must stop copying at the entry that
        // reaches 1.0, so this value has to be unchanged afterwards.
        ctrl->SliceGrid[c.grid.size()] = 0.75f; // guard past the end of the grid
        ctrl->nSnapDivisions = 2;
        ctrl->nLoops = 1;
        ctrl->nLoopCount = 4;
        ctrl->fSnapThreshold = 1.0f;

        EXPECT_EQ(ctrl->BuildSliceTables(), 1);
        EXPECT_EQ(Scaled(ctrl->SliceGrid, c.expected.size(), 8.0f), c.expected);
        EXPECT_EQ(ctrl->SliceGrid[c.grid.size()], 0.75f);
        EXPECT_EQ(Scaled(ctrl->SliceStarts, c.grid.size(), 8.0f), c.grid)
            << "slice starts are never snapped";
        // Entries are boundaries, so nine of them enclose eight steps.
        EXPECT_EQ(ctrl->nGridSteps, c.grid.size() - 1);
    }
}

TEST(SliceTables, SnapPassSkippedOutsideItsRange) {
    struct Range {
        uint16_t divisions;
        short loops, beats;
    };
    // N = 0, negative, 255 (past the work tables), and 0 again by the beat count.
    const Range ranges[] = {{0, 1, 4}, {2, -1, 4}, {255, 1, 1}, {2, 1, 0}};
    // These are the entries the first snap case pulls onto whole divisions, so finding them
    // unchanged shows that the pass did not run.
    const std::vector<float> grid = {0, 0.9375f, 2.0625f, 3, 3.9375f, 5, 6, 7, 8};
    for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.divisions << " " << r.loops << " " << r.beats);
        auto ctrl = std::make_unique<COrvexCtrl>();
        SetMap(ctrl->BeatMap, grid, 8.0f);
        ctrl->nSnapDivisions = r.divisions;
        ctrl->nLoops = r.loops;
        ctrl->nLoopCount = r.beats;
        ctrl->fSnapThreshold = 1.0f;
        ctrl->BuildSliceTables();
        EXPECT_EQ(Scaled(ctrl->SliceGrid, grid.size(), 8.0f), grid);
    }
}

TEST(SliceTables, AdjustPass) {
    struct AdjustCase {
        const char* name;
        uint16_t scale;
        std::vector<std::pair<uint16_t, float>> pairs;
        std::vector<float> expected;
    };
    // In the first case pair 1 sends step 2 to 30 / 100 = 0.3, which is 0.05 later, so step 1 goes
    // from 0.125 to 0.175. Pair 2 sends step 6 from 0.75 to 0.8 and takes steps 3 to 5 along by
    // the same 0.05. Steps 7 and 8 lie after the last pair and stay.
    const AdjustCase cases[] = {
        // Pair 0 never takes part; each named step goes to its value and drags the steps
        // before it along.
        {"two pairs",
         100,
         {{0, 0}, {2, 30}, {6, 80}},
         {0, 0.175f, 0.3f, 0.425f, 0.55f, 0.675f, 0.8f, 0.875f, 1.0f}},
        {"pair 0 alone moves nothing", 100, {{3, 90}}, {0, 0.125f, 0.25f, 0.375f, 0.5f}},
        // Step 2 reaches the end of the loop: the pass stops there, the rest keeps its place.
        {"a step moved to the end ends the pass",
         100,
         {{0, 0}, {2, 100}},
         {0, 0.875f, 1.0f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}},
        {"a step number outside the table moves nothing",
         1,
         {{0, 0}, {4000, 1}},
         {0, 0.125f, 0.25f, 0.375f}},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctrl = std::make_unique<COrvexCtrl>();
        SetMap(ctrl->BeatMap, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 8.0f);
        ctrl->nAdjustScale = c.scale;
        // This is the index of the last pair, not a count: a single pair gives 0. The list must
        // not be empty, or the subtraction would wrap.
        ctrl->nAdjustLast = uint16_t(c.pairs.size() - 1);
        for (size_t k = 0; k < c.pairs.size(); ++k) {
            ctrl->AdjustIndex[k] = c.pairs[k].first;
            ctrl->AdjustValue[k] = c.pairs[k].second;
        }
        ctrl->BuildSliceTables();
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_FLOAT_EQ(ctrl->SliceGrid[k], c.expected[k]) << "entry " << k;
        // The count is that of the map before adjusting. In the third case entry 2 already holds
        // 1.0, and there are still 8 steps.
        EXPECT_EQ(ctrl->nGridSteps, 8);
    }
}

// A value an earlier file left in pair 1 is applied when the current file has only pair 0:
// every step moves by value / scale - SliceGrid[0] until the pass ends.
TEST(SliceTables, AdjustPassWithAnOlderPairOne) {
    auto ctrl = std::make_unique<COrvexCtrl>();
    SetMap(ctrl->BeatMap, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 8.0f);
    ctrl->nAdjustScale = 100;
    ctrl->nAdjustLast = 0;
    ctrl->AdjustIndex[1] = 0;
    // The shift is 25 / 100 - 0 = 0.25: entry 1 goes from 0.125 to 0.375, and entry 6 from 0.75 to
    // 1.0, which ends the pass. Entries 7 and 8 keep their values.
    ctrl->AdjustValue[1] = 25;
    ctrl->BuildSliceTables();
    EXPECT_EQ(Prefix(ctrl->SliceGrid, 9),
              (std::vector<float>{0, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 0.875f, 1.0f}));
}

TEST(SliceTables, AMapWithoutItsEndCountsAsOneSlice) {
    auto ctrl = std::make_unique<COrvexCtrl>();
    SetMap(ctrl->BeatMap, {0, 0.5f, 1.0f});
    for (float& v : ctrl->AltBeatMap)
        v = 0.25f; // never read successfully: no entry of 1.0 or more
    // With a slice order the grid is taken from AltBeatMap, which has no end here, while the slice
    // starts still come from BeatMap.
    ctrl->bSliceOrder = 1;
    // The result follows the grid, not the starts: it is 0 for a single step even though the sound
    // has two slices.
    EXPECT_EQ(ctrl->BuildSliceTables(), 0);
    EXPECT_EQ(ctrl->nGridSteps, 1);
    EXPECT_EQ(Prefix(ctrl->SliceGrid, 2), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(ctrl->nSourceSlices, 2);
}

// Whole loads, from the companion files to the tables.
TEST(SliceTables, LoadedSounds) {
    // No sound file is written, since the table step only needs the name: plain.wav leads to
    // plain.xpp, and none.wav has no companions and keeps the single whole slice.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("plain.xpp"), BeatMapFile({0, 480, 960, 1440, 1920}));
    testsupport::WriteFile(dir.File("order.xpp"), BeatMapFile({0, 480, 960, 1440, 1920}));
    // This map supplies the grid for order.wav, two steps instead of four, while order.xpp
    // supplies its slice starts.
    testsupport::WriteFile(dir.File("order.xp2"), BeatMapFile({0, 960, 1920}));
    testsupport::WriteFile(dir.File("order.xp3"), "100 3 0");
    testsupport::WriteFile(dir.File("adjusted.xpp"), BeatMapFile({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The 100 is the scale and the last six numbers are the pairs (0, 0), (2, 30) and (6, 80),
    // which gives the grid worked out in the adjust test.
    testsupport::WriteFile(dir.File("adjusted.xpa"), "0 100 0 0 2 30 6 80");

    struct LoadCase {
        const char* sound;
        std::vector<float> starts, grid;
        // After a load the current step is the last one of the grid: 3 of 4 steps, 1 of 2, 7 of 8,
        // and 0 when there is just one.
        uint16_t currentStep;
        BOOL variable;
    };
    const LoadCase cases[] = {
        {"none.wav", {0, 1}, {0, 1}, 0, 0},
        {"plain.wav", {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.25f, 0.5f, 0.75f, 1}, 3, 1},
        {"order.wav", {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0.5f, 1}, 1, 1},
        {"adjusted.wav",
         {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1},
         {0, 0.175f, 0.3f, 0.425f, 0.55f, 0.675f, 0.8f, 0.875f, 1},
         7,
         1},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.sound);
        auto ctrl = std::make_unique<COrvexCtrl>();
        // Differs from the constructor's 0.5, so the last check shows that the load copies
        // propSpeed into propSpeedCurrent.
        ctrl->propSpeed = 0.75f;
        LoadTables(*ctrl, dir.File(c.sound));
        EXPECT_EQ(Prefix(ctrl->SliceStarts, c.starts.size()), c.starts);
        for (size_t k = 0; k < c.grid.size(); ++k)
            EXPECT_FLOAT_EQ(ctrl->SliceGrid[k], c.grid[k]) << "entry " << k;
        EXPECT_EQ(ctrl->nSourceSlices, c.starts.size() - 1);
        EXPECT_EQ(ctrl->nGridSteps, c.grid.size() - 1);
        EXPECT_EQ(ctrl->nCurrentStep.load(), c.currentStep);
        EXPECT_EQ(ctrl->bVariable, c.variable);
        EXPECT_EQ(ctrl->propSpeedCurrent.load(), 0.75f);
    }
}

TEST(SliceTables, SetSliceAndIsVariableThroughTheDispatchMap) {
    auto ctrl = std::make_unique<COrvexCtrl>();
    using framework::Variant;
    const auto before = Prefix(ctrl->BeatMap, COrvexCtrl::kMapEntries);
    // The valid indexes are 0 to 511. Others are ignored without an error: the call succeeds and
    // the whole map stays as it was.
    for (short index : {short(-1), short(512), short(-32768)})
        ASSERT_TRUE(ctrl->CallMethod(66, {Variant::Float(0.5f), Variant::Short(index)}).Ok());
    EXPECT_EQ(Prefix(ctrl->BeatMap, COrvexCtrl::kMapEntries), before);

    ASSERT_TRUE(ctrl->CallMethod("SetSlice", {Variant::Float(0.5f), Variant::Short(1)}).Ok());
    // The call before replaced the 1.0 that ended the new control's map at entry 1, so this one
    // gives the map an end again, in its last entry.
    ASSERT_TRUE(ctrl->CallMethod(66, {Variant::Float(1.0f), Variant::Short(511)}).Ok());
    EXPECT_EQ(ctrl->BeatMap[1], 0.5f);
    EXPECT_EQ(ctrl->BeatMap[511], 1.0f);

    // Editing the map does not change the answer, because IsVariable reports the stored bVariable.
    // It turns true only once a build's result has been put there.
    auto variable = ctrl->CallMethod(67, {});
    ASSERT_TRUE(variable.Ok());
    EXPECT_FALSE(variable.value.GetBool());
    ctrl->bVariable = ctrl->BuildSliceTables(); // 0, 0.5, zeros, then 1.0 at entry 511
    variable = ctrl->CallMethod("IsVariable", {});
    ASSERT_TRUE(variable.Ok());
    EXPECT_TRUE(variable.value.GetBool());
}

} // namespace
