#pragma once

// The slice tables a fuzz input is built into, from a fresh start each time, and the promises
// the tables keep whatever the input.

#include "beatmaps/SliceTables.h"

#include <cstdlib>

namespace fuzz {

// The default map of one slice, identity order, one cycle of four beats.
struct TableInputs {
    std::array<float, beatmaps::kMapEntries> BeatMap{};
    std::array<float, beatmaps::kMapEntries> AltBeatMap{};
    std::array<uint16_t, beatmaps::kMapEntries> SliceOrder{};
    beatmaps::AdjustmentReading adjustment;

    TableInputs() {
        BeatMap[1] = 1.0f;
        for (size_t k = 0; k < SliceOrder.size(); ++k)
            SliceOrder[k] = uint16_t(k);
    }

    beatmaps::SliceTables Build() const {
        const std::array<float, beatmaps::kMapEntries> none{};
        return beatmaps::BuildSliceTables({.SliceStarts = none,
                                           .SliceGrid = none,
                                           .BeatMap = BeatMap,
                                           .AltBeatMap = AltBeatMap,
                                           .SliceOrder = SliceOrder,
                                           .adjustment = adjustment,
                                           .nLoops = 1,
                                           .nLoopCount = 4});
    }
};

inline void CheckTables(const beatmaps::SliceTables& t) {
    if (t.nGridSteps >= beatmaps::kMapEntries || t.nSourceSlices >= beatmaps::kMapEntries)
        std::abort();
    if (!(t.SliceStarts[t.nSourceSlices] >= 1.0f))
        std::abort();
}

} // namespace fuzz
