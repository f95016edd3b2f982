// A section of the cycle on loop: which steps its matras cover, and the step after each.

#include "beatmaps/SectionSteps.h"

#include <gtest/gtest.h>

namespace {

using beatmaps::kWholeCycle;
using beatmaps::PackSection;
using beatmaps::SliceTables;

// A cycle of `beats` with `perBeat` steps to a beat (a vilambit theka's filled strokes).
SliceTables Grid(int beats, int perBeat) {
    SliceTables t;
    const int steps = beats * perBeat;
    for (int k = 0; k <= steps; ++k) {
        t.SliceStarts[size_t(k)] = float(k) / float(steps);
        t.SliceGrid[size_t(k)] = float(k) / float(steps);
    }
    for (size_t k = 0; k < t.SliceOrder.size(); ++k)
        t.SliceOrder[k] = uint16_t(k);
    t.nSourceSlices = uint16_t(steps);
    t.nGridSteps = uint16_t(steps);
    t.bVariable = 1;
    return t;
}

TEST(SectionSteps, TheMatrasBecomeTheStepsThatBeginInThem) {
    struct Case {
        const char* name;
        int beats, perBeat, loops, from, to;
        uint32_t steps;
    };
    const Case cases[] = {
        {"9-16 of teentaal", 16, 1, 1, 9, 16, PackSection(8, 15)},
        {"one matra", 16, 1, 1, 5, 5, PackSection(4, 4)},
        {"the whole cycle", 7, 1, 1, 1, 7, PackSection(0, 6)},
        {"filled strokes", 16, 4, 1, 9, 12, PackSection(32, 47)},
        {"third of a float grid", 12, 3, 1, 2, 3, PackSection(3, 8)},
        {"first cycle of two a pass", 8, 1, 2, 3, 4, PackSection(2, 3)},
        {"none", 16, 1, 1, 0, 0, kWholeCycle},
        {"reversed", 16, 1, 1, 9, 4, kWholeCycle},
        {"past the cycle", 16, 1, 1, 9, 17, kWholeCycle},
    };
    for (const Case& c : cases) {
        const SliceTables t = Grid(c.beats * c.loops, c.perBeat);
        EXPECT_EQ(beatmaps::SectionSteps(t, c.beats, c.loops, c.from, c.to), c.steps) << c.name;
    }
}

TEST(SectionSteps, TheStepAfterTheSectionsLastIsItsFirst) {
    const SliceTables t = Grid(16, 1);
    const uint32_t section = PackSection(8, 11);
    const std::pair<uint16_t, uint16_t> cases[] = {
        {8, 9},  {10, 11}, {11, 8}, // round and round
        {3, 8},                     // from outside it (set while another matra plays)
        {15, 8},                    // the step before step 0, as a load starts
        {14, 8},
    };
    for (const auto& [current, next] : cases)
        EXPECT_EQ(beatmaps::NextStepInSection(t, current, section), next) << "after " << current;
    EXPECT_EQ(beatmaps::NextStepInSection(t, 15, kWholeCycle), 0);
    EXPECT_EQ(beatmaps::NextStepInSection(t, 11, kWholeCycle), 12);
}

} // namespace
