// The sequencer's step arithmetic over slice tables alone.

#include "beatmaps/SliceSteps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using beatmaps::SliceTables;

constexpr int64_t kBytes = 1600000;

// A 16-beat cycle with an even grid and its own order.
SliceTables Even16() {
    SliceTables t;
    for (size_t k = 0; k <= 16; ++k) {
        t.SliceStarts[k] = float(k) / 16.0f;
        t.SliceGrid[k] = float(k) / 16.0f;
    }
    for (size_t k = 0; k < t.SliceOrder.size(); ++k)
        t.SliceOrder[k] = uint16_t(k);
    t.nSourceSlices = 16;
    t.nGridSteps = 16;
    t.nSourceBytes = kBytes;
    t.nLoopBytes = kBytes;
    t.bVariable = 1;
    return t;
}

TEST(SliceSteps, EachStepPlaysItsSliceForItsScaledTime) {
    const SliceTables t = Even16();
    // At factor 0.5 step q starts at q N/16 and its sync lies half a beat on.
    for (uint16_t q = 0; q < 16; ++q) {
        SCOPED_TRACE(q);
        const int64_t jump = beatmaps::SliceStartByte(t, beatmaps::PlayedSlice(t, q));
        EXPECT_EQ(jump, q * kBytes / 16);
        EXPECT_EQ(beatmaps::StepEndByte(t, q, jump, 0.5), jump + kBytes / 32);
    }
}

TEST(SliceSteps, NextStepWrapsAfterTheLast) {
    SliceTables t = Even16();
    EXPECT_EQ(beatmaps::NextStep(t, 0), 1);
    EXPECT_EQ(beatmaps::NextStep(t, 14), 15);
    EXPECT_EQ(beatmaps::NextStep(t, 15), 0);
    EXPECT_EQ(beatmaps::NextStep(t, 400), 0);
    t.nGridSteps = 0; // no steps at all: always step 0
    EXPECT_EQ(beatmaps::NextStep(t, 0), 0);
}

TEST(SliceSteps, AStepWhoseSliceTheMapLacksPlaysSliceZero) {
    SliceTables t = Even16();
    t.SliceOrder[3] = 16; // the end entry is no slice
    t.SliceOrder[4] = 9000;
    EXPECT_EQ(beatmaps::PlayedSlice(t, 3), 0);
    EXPECT_EQ(beatmaps::PlayedSlice(t, 4), 0);
    EXPECT_EQ(beatmaps::PlayedSlice(t, 5), 5);
    EXPECT_EQ(beatmaps::PlayedSlice(t, 60000), 0); // a step past the table reads entry 0
}

TEST(SliceSteps, Speeds) {
    SliceTables t = Even16();
    EXPECT_EQ(beatmaps::PlayingSpeed(t, 0.75f), 0.75f);
    EXPECT_EQ(beatmaps::PlayingSpeed(t, 0.0f), beatmaps::kMinSpeedFactor);
    EXPECT_EQ(beatmaps::PlayingSpeed(t, std::nanf("")), beatmaps::kMinSpeedFactor);
    t.bVariable = 0;
    EXPECT_EQ(beatmaps::PlayingSpeed(t, 0.75f), 1.0f);

    t.fMaxSpeed = 0.9f;
    EXPECT_FALSE(beatmaps::AboveCap(t, 1.2f)) << "no slice order, no cap";
    t.bSliceOrder = 1;
    EXPECT_TRUE(beatmaps::AboveCap(t, 1.2f));
    EXPECT_FALSE(beatmaps::AboveCap(t, 0.9f));
    EXPECT_FALSE(beatmaps::AboveCap(t, std::nanf("")));
}

// Where a load starts: a clicked start on a variable sound at the start of the step it reaches,
// anything else inside its step at the factor; a click in the last step starts the next pass.
TEST(SliceSteps, WhereALoadStartsInItsPass) {
    struct Case {
        const char* name;
        double s;
        short loops;
        bool atStepStart;
        double factor;
        uint16_t step;
        int64_t at; // bytes into the sound
    };
    constexpr int64_t kStep = kBytes / 16;
    const Case cases[] = {
        {"a click on a step's start", 0.25, 1, true, 1.0, 4, 4 * kStep},
        {"a click inside a step: the next one's start", 0.26, 1, true, 1.0, 5, 5 * kStep},
        {"a click in the last step: the next pass", 0.99, 1, true, 1.0, 0, 0},
        {"in phase, inside a step", 0.28125, 1, false, 1.0, 4, 4 * kStep + kStep / 2},
        {"in phase, the offset at the factor", 0.28125, 1, false, 0.5, 4, 4 * kStep + kStep / 4},
        {"two cycles a pass: half as far", 0.5625, 2, false, 1.0, 4, 4 * kStep + kStep / 2},
        {"in phase at the very start", 0.0, 1, false, 1.0, 0, 0},
    };
    const SliceTables t = Even16();
    for (const Case& c : cases) {
        const beatmaps::StartPoint start =
            beatmaps::StartInPass(t, c.s, c.loops, c.atStepStart, c.factor);
        EXPECT_EQ(start.step, c.step) << c.name;
        EXPECT_EQ(start.jump, c.step * kStep) << c.name;
        EXPECT_EQ(start.at, c.at) << c.name;
    }
}

} // namespace
