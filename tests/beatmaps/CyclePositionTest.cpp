// The display's position over slice tables alone: frames in order, each with the sound
// fraction heard, the speed factor and the cursor the previous frame left.

#include "beatmaps/CyclePosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using beatmaps::GridPosition;
using beatmaps::OrderCursor;
using beatmaps::SliceTables;

constexpr int64_t kBytes = 1600000;

// `slices` even slices played in their own order, one step each: the demo's shape.
SliceTables EvenTables(int slices, int64_t loopBytes = kBytes) {
    SliceTables t;
    for (int k = 0; k <= slices; ++k) {
        t.SliceStarts[size_t(k)] = float(k) / float(slices);
        t.SliceGrid[size_t(k)] = float(k) / float(slices);
    }
    for (size_t k = 0; k < t.SliceOrder.size(); ++k)
        t.SliceOrder[k] = uint16_t(k);
    t.nSourceSlices = uint16_t(slices);
    t.nGridSteps = uint16_t(slices);
    t.nSourceBytes = kBytes;
    t.nLoopBytes = loopBytes;
    t.bVariable = 1;
    return t;
}

struct Frame {
    double b;        // sound fraction heard
    uint16_t step;   // DisplayOrderPos afterwards
    double position; // grid position
};

struct FrameCase {
    const char* name;
    SliceTables tables;
    double factor;
    OrderCursor start;
    std::vector<Frame> frames;
};

double Sixteenths(double n) {
    return n / 16.0;
}

void RunFrames(const FrameCase& c) {
    SCOPED_TRACE(c.name);
    OrderCursor cursor = c.start;
    int index = 0;
    for (const Frame& f : c.frames) {
        SCOPED_TRACE(testing::Message() << "frame " << index++ << " at b = " << f.b);
        const double g = GridPosition(c.tables, double(float(f.b)), c.factor, true, cursor);
        EXPECT_EQ(cursor.DisplayOrderPos, f.step);
        EXPECT_NEAR(g, f.position, 1e-6);
    }
}

TEST(CyclePosition, OrderAwareFrames) {
    SliceTables worked;
    const float starts[] = {0, 0.25f, 0.5f, 0.75f, 1.0f};
    for (size_t k = 0; k < 5; ++k)
        worked.SliceStarts[k] = starts[k];
    for (size_t k = 0; k <= 8; ++k)
        worked.SliceGrid[k] = float(k) * 0.125f;
    for (size_t k = 0; k < 8; ++k)
        worked.SliceOrder[k] = uint16_t(k % 4);
    worked.SliceOrder[8] = 8;
    worked.nSourceSlices = 4;
    worked.nGridSteps = 8;
    worked.nSourceBytes = kBytes;
    worked.nLoopBytes = kBytes;
    worked.bVariable = 1;

    const FrameCase cases[] = {
        {"a slice order played twice round",
         worked,
         1.0,
         {},
         {{0.1, 0, 0.1},
          {0.3, 1, 0.175},
          {0.55, 2, 0.3},
          {0.8, 3, 0.425},
          {0.05, 4, 0.55},
          {0.3, 5, 0.675},
          {0.6, 6, 0.85},
          {0.8, 7, 0.925}}},
        // The pass wraps to slice 0, then the next step jumps forward to slice 1: the end
        // entry is not step 0, so neither frame stands on the wrong step.
        {"into the next pass, faster than written",
         EvenTables(16),
         0.75,
         {15, float(Sixteenths(15.5))},
         {{Sixteenths(0.5), 0, Sixteenths(0.5) / 0.75},
          {Sixteenths(1.01), 1, Sixteenths(1) + Sixteenths(0.01) / 0.75}}},
        {"the stream's end stands at the end of the cycle",
         EvenTables(16),
         1.25,
         {15, float(Sixteenths(15.5))},
         {{1.0, 16, 1.0}, {1.0, 16, 1.0}}},
        // Slower than written, a step runs on into the next slice before it ends; the jump to
        // the next step's slice goes back in the sound.
        {"a step running on past its slice stays in its own part",
         EvenTables(16),
         1.25,
         {2, float(Sixteenths(2.5))},
         {{Sixteenths(2.9), 2, Sixteenths(2) + Sixteenths(0.9) / 1.25},
          {Sixteenths(3.1), 2, Sixteenths(2) + Sixteenths(1.1) / 1.25},
          // Its end byte, where the sound stands until the jump is heard.
          {Sixteenths(3.25), 2, Sixteenths(3)},
          {Sixteenths(3.02), 3, Sixteenths(3) + Sixteenths(0.02) / 1.25},
          {Sixteenths(4.2), 3, Sixteenths(3) + Sixteenths(1.2) / 1.25},
          {Sixteenths(4.05), 4, Sixteenths(4) + Sixteenths(0.05) / 1.25}}},
        // A loop twice as long as the source's scale: the step's end lies further on than its
        // own part of the grid, where the marker waits.
        {"a step running on waits at its end",
         EvenTables(16, 2 * kBytes),
         1.25,
         {2, float(Sixteenths(2.5))},
         {{Sixteenths(4.0), 2, Sixteenths(3)}, {Sixteenths(3.01), 3, Sixteenths(3.008)}}},
    };
    for (const FrameCase& c : cases)
        RunFrames(c);
}

TEST(CyclePosition, PlainFindsTheStepOnTheGrid) {
    SliceTables t;
    const float grid[] = {0, 0.25f, 0.5f, 0.75f, 1.0f};
    for (size_t k = 0; k < 5; ++k)
        t.SliceGrid[k] = grid[k];
    t.nGridSteps = 4;
    OrderCursor cursor{3, 0.9f};
    EXPECT_NEAR(GridPosition(t, 0.25, 1.0, false, cursor), 0.25, 1e-9);
    EXPECT_NEAR(GridPosition(t, 0.3, 0.5, false, cursor), 0.35, 1e-6);
    // The plain form leaves the order cursor alone.
    EXPECT_EQ(cursor.DisplayOrderPos, 3);
    EXPECT_EQ(cursor.LastDrawnPos, 0.9f);
}

// The cycle wrap the marker, the beat number, a load in phase and the window's phase all take.
TEST(CyclePosition, TheFractionOfTheCycle) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double cycles, fraction;
    };
    const Case cases[] = {
        {0.25, 0.25},        {1.0, 1.0},   {2.0, 1.0},        {2.5, 0.5},   {4097.25, 0.25},
        {0.0, 0.0},          {-0.5, -0.5}, {-3.0, -3.0},      {inf, 0.0},   {-inf, 0.0},
        {std::nan(""), 0.0}, {1e20, 1.0},  {16777217.5, 0.5}, {1e300, 1.0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(beatmaps::CycleFraction(k.cycles), k.fraction) << k.cycles;
    // Whole cycles are taken off exactly: the fraction keeps every bit it has.
    EXPECT_EQ(beatmaps::CycleFraction(1000.0 + 0.1), (1000.0 + 0.1) - 1000.0);
}

// The beat the Beat event tells: less than a frame short of a beat's start is on it, the pass's
// end is its last beat, and the check sleeps half of what is left, 40 ms at most, 1 ms near it.
TEST(CyclePosition, TheBeatHeardAndTheSleepBeforeTheNext) {
    constexpr double kFrame = 0.001; // one frame, in beats
    struct Case {
        const char* name;
        double pass;
        int64_t passBeats;
        short cycleBeats;
        double beatMs;
        int64_t beat;
        short matra;
        double sleepMs;
    };
    const Case cases[] = {
        {"the start", 0.0, 16, 16, 500.0, 0, 1, 40.0},
        {"half-way", 0.5, 16, 16, 500.0, 8, 9, 40.0},
        {"half a frame short of a beat is on it", (8.0 - kFrame / 2) / 16, 16, 16, 500.0, 8, 9,
         40.0},
        {"a whole frame short is not", (8.0 - kFrame) / 16, 16, 16, 500.0, 7, 8, 1.0},
        {"the pass's end is its last beat", 1.0, 16, 16, 500.0, 15, 16, 1.0},
        {"the second cycle of a pass", 0.75, 32, 16, 500.0, 24, 9, 40.0},
        {"20 ms left: sleep 10", (9.0 - 0.04) / 16, 16, 16, 500.0, 8, 9, 10.0},
        {"3 ms left: poll", (9.0 - 0.006) / 16, 16, 16, 500.0, 8, 9, 1.0},
        {"no position", std::nan(""), 16, 16, 500.0, 0, 1, 40.0},
        {"before the start", -0.25, 16, 16, 500.0, 0, 1, 40.0},
    };
    for (const Case& c : cases) {
        const beatmaps::HeardBeat heard =
            beatmaps::BeatHeard(c.pass, c.passBeats, c.cycleBeats, c.beatMs, kFrame);
        EXPECT_EQ(heard.beat, c.beat) << c.name;
        EXPECT_EQ(heard.matra, c.matra) << c.name;
        EXPECT_NEAR(heard.sleepMs, c.sleepMs, 1e-9) << c.name;
    }
}

// The beats' pace: a beat of 1000 frames at 44100 Hz is a frame in a thousandth of a beat at
// speed factor 1, in a five-hundredth at 0.5 (the beat is heard in half the time); a pass of no
// length, or a sound of no rate, hears no frame.
TEST(CyclePosition, ThePaceOfTheBeatsOfAPass) {
    constexpr double kPass = 16000.0 / 44100.0; // sixteen beats of 1000 frames
    struct Case {
        const char* name;
        double passSeconds, factor;
        short beats, loops;
        uint32_t rate;
        int64_t passBeats;
        double beatMs, frameBeats;
    };
    const Case cases[] = {
        {"as written", kPass, 1.0, 16, 1, 44100, 16, 1000.0 / 44.1, 0.001},
        {"at half the factor", kPass, 0.5, 16, 1, 44100, 16, 500.0 / 44.1, 0.002},
        {"two cycles a pass", kPass, 1.0, 8, 2, 44100, 16, 1000.0 / 44.1, 0.001},
        {"no cycles counted as one", kPass, 1.0, 16, 0, 44100, 16, 1000.0 / 44.1, 0.001},
        {"a pass of no length", 0.0, 1.0, 16, 1, 44100, 16, 0.0, 0.0},
        {"a sound of no rate", kPass, 1.0, 16, 1, 0, 16, 1000.0 / 44.1, 0.0},
    };
    for (const Case& c : cases) {
        const beatmaps::BeatPace pace =
            beatmaps::PaceOfBeats(c.passSeconds, c.factor, c.beats, c.loops, c.rate);
        EXPECT_EQ(pace.passBeats, c.passBeats) << c.name;
        EXPECT_NEAR(pace.beatMs, c.beatMs, 1e-9) << c.name;
        EXPECT_NEAR(pace.frameBeats, c.frameBeats, 1e-12) << c.name;
    }
}

} // namespace
