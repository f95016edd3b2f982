// The readers and the table construction as values: what a file gives, and the tables built
// from readings, with no control.

#include "beatmaps/AdjustmentFile.h"
#include "beatmaps/SliceTables.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

namespace {

using beatmaps::kMapEntries;
using testsupport::AsBytes;

// Hands text and hand-made maps to ReadAdjustment and BuildSliceTables and checks the values that
// come back. Maps owns the arrays a build reads: the beat maps start at zero, the order is the
// identity, and starts and grid hold 0.5. A build takes them through named fields together with an
// adjustment reading and returns a new SliceTables. Past the end of the new grid, 0.5 shows that
// the build kept the earlier content.
struct Maps {
    std::array<float, kMapEntries> map{}, alt{}, starts{}, grid{};
    std::array<uint16_t, kMapEntries> order{};
    Maps() {
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = uint16_t(k);
        // What earlier tables left past the new ones.
        starts.fill(0.5f);
        grid.fill(0.5f);
    }
};

TEST(SliceTableConstruction, AdjustmentReadingSaysWhichValuesItGave) {
    // Scale 100; step 2 to 0.30, step 6 without a value.
    const beatmaps::AdjustmentReading r = beatmaps::ReadAdjustment(AsBytes("0 100 2 30 6"));
    EXPECT_EQ(r.status, beatmaps::ReadStatus::Read);
    EXPECT_EQ(r.nAdjustScale, 100);
    // nAdjustLast is the index of the last pair, not a count: the pairs 2/30 and 6 without a value
    // give 1.
    EXPECT_EQ(r.nAdjustLast, 1);
    EXPECT_EQ(r.AdjustIndex[0], 2);
    EXPECT_EQ(r.AdjustValue[0], 30.0f);
    EXPECT_EQ(r.AdjustIndex[1], 6);
    EXPECT_TRUE(r.valueGiven.test(0));
    // Pair 1 has a step number but no value. The bit records that, so a missing value can be told
    // from a given zero.
    EXPECT_FALSE(r.valueGiven.test(1));
    EXPECT_EQ(r.nSnapDivisions, 1) << "an adjust file leaves the snap divisions alone";
}

TEST(SliceTableConstruction, SnappedGridFromReadings) {
    Maps m;
    // In eighths of the loop. With 2 divisions x 1 cycle x 4 beats there are 8 divisions, so a
    // whole number here lies exactly on a division and 0.9375 is a sixteenth of a division early.
    const float eighths[] = {0, 0.9375f, 2.0625f, 3, 3.9375f, 5, 6, 7, 8};
    for (size_t k = 0; k < std::size(eighths); ++k)
        m.map[k] = eighths[k] / 8.0f;
    beatmaps::AdjustmentReading adjust = beatmaps::ReadAdjustment(AsBytes("12 1"));
    // The snapped positions below follow from these two values, so the test stops here if the text
    // was read differently.
    ASSERT_EQ(adjust.nSnapDivisions, 2);
    ASSERT_EQ(adjust.fSnapThreshold, 1.0f);

    const beatmaps::SliceTables t = beatmaps::BuildSliceTables({.SliceStarts = m.starts,
                                                                .SliceGrid = m.grid,
                                                                .BeatMap = m.map,
                                                                .AltBeatMap = m.alt,
                                                                .SliceOrder = m.order,
                                                                .nSourceBytes = 4000,
                                                                .fMaxSpeed = 0.8f,
                                                                .adjustment = adjust,
                                                                .nLoops = 1,
                                                                .nLoopCount = 4});
    EXPECT_EQ(t.nGridSteps, 8);
    EXPECT_EQ(t.nSourceSlices, 8);
    EXPECT_EQ(t.bVariable, 1);
    // Snapping moves the grid, which times the steps, from 0.9375 to 1. The starts keep 0.9375,
    // since they say where each slice lies in the source.
    for (size_t k = 0; k <= 8; ++k) {
        EXPECT_EQ(t.SliceGrid[k], float(k) / 8.0f) << "grid entry " << k;
        EXPECT_EQ(t.SliceStarts[k], eighths[k] / 8.0f) << "start entry " << k;
    }
    EXPECT_EQ(t.SliceGrid[9], 0.5f) << "past the grid the tables stay as they were";
    EXPECT_EQ(t.SliceStarts[9], 0.5f);
    EXPECT_EQ(t.nSourceBytes, 4000);
    EXPECT_EQ(t.fMaxSpeed, 0.8f);
}

TEST(SliceTableConstruction, ASliceOrderTimesTheGridByTheSecondMap) {
    Maps m;
    m.map[1] = 0.5f;
    // A map ends at its entry of 1.0. This one ends at index 2 and gives two slices; the second
    // map ends at index 3 and gives three steps.
    m.map[2] = 1.0f;
    m.alt[1] = 0.25f;
    m.alt[2] = 0.5f;
    m.alt[3] = 1.0f;
    const beatmaps::AdjustmentReading none;
    const beatmaps::SliceTables t = beatmaps::BuildSliceTables({.SliceStarts = m.starts,
                                                                .SliceGrid = m.grid,
                                                                .BeatMap = m.map,
                                                                .AltBeatMap = m.alt,
                                                                .SliceOrder = m.order,
                                                                .bSliceOrder = 1,
                                                                .adjustment = none});
    EXPECT_EQ(t.nSourceSlices, 2);
    EXPECT_EQ(t.nGridSteps, 3);
    // 0.25 comes from the second map; the first would have given 0.5.
    EXPECT_EQ(t.SliceGrid[1], 0.25f);
    EXPECT_EQ(t.bSliceOrder, 1);
}

} // namespace
