#pragma once

// The tables playback and the display use, built from the beat maps once per load: where each
// source slice starts in the sound, and when each play step begins in the loop (snapped or
// adjusted as the adjustment file asks).

#include "beatmaps/AdjustmentFile.h"
#include "beatmaps/MapEntries.h"

#include <array>
#include <cstdint>
#include <span>

namespace beatmaps {

struct SliceTables {
    // Entries 0 .. nSourceSlices and 0 .. nGridSteps are the tables; the entries past them are
    // those of the tables the construction started from.
    std::array<float, kMapEntries> SliceStarts{};
    std::array<float, kMapEntries> SliceGrid{};
    std::array<uint16_t, kMapEntries> SliceOrder{};
    uint16_t nSourceSlices = 0; // index of the last entry of SliceStarts
    uint16_t nGridSteps = 0;    // index of the last entry of SliceGrid
    int64_t nSourceBytes = 0;   // the byte count SliceStarts fractions are scaled by
    int64_t nLoopBytes = 0;     // bytes of one pass of the loop, known once the stream is made
    float fMaxSpeed = 1.0f;
    int bSliceOrder = 0;
    int bVariable = 0; // more than one step: the sound can be re-timed
    friend bool operator==(const SliceTables&, const SliceTables&) = default;
};

// The same tables wherever they are kept (a SliceTables value, or the control's own fields),
// for the step arithmetic and the display position.
struct SliceTablesView {
    std::span<const float, kMapEntries> SliceStarts;
    std::span<const float, kMapEntries> SliceGrid;
    std::span<const uint16_t, kMapEntries> SliceOrder;
    uint16_t nSourceSlices;
    uint16_t nGridSteps;
    int64_t nSourceBytes;
    int64_t nLoopBytes;
    float fMaxSpeed;
    int bSliceOrder;
    int bVariable;

    SliceTablesView(std::span<const float, kMapEntries> starts,
                    std::span<const float, kMapEntries> grid,
                    std::span<const uint16_t, kMapEntries> order, uint16_t sourceSlices,
                    uint16_t gridSteps, int64_t sourceBytes, int64_t loopBytes, float maxSpeed,
                    int sliceOrder, int variable)
        : SliceStarts(starts), SliceGrid(grid), SliceOrder(order), nSourceSlices(sourceSlices),
          nGridSteps(gridSteps), nSourceBytes(sourceBytes), nLoopBytes(loopBytes),
          fMaxSpeed(maxSpeed), bSliceOrder(sliceOrder), bVariable(variable) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a value is viewed wherever a view is asked
    SliceTablesView(const SliceTables& t)
        : SliceTablesView(t.SliceStarts, t.SliceGrid, t.SliceOrder, t.nSourceSlices, t.nGridSteps,
                          t.nSourceBytes, t.nLoopBytes, t.fMaxSpeed, t.bSliceOrder, t.bVariable) {}
};

// What the tables are built from: the two beat maps (as a load left them, or as a host set
// them entry by entry), the slice order, the adjustment settings and the cycle's shape. A
// named step past the new grid reads the grid as it stood, so the tables start as they were.
struct SliceTableSources {
    std::span<const float, kMapEntries> SliceStarts;
    std::span<const float, kMapEntries> SliceGrid;
    std::span<const float, kMapEntries> BeatMap;
    std::span<const float, kMapEntries> AltBeatMap;
    std::span<const uint16_t, kMapEntries> SliceOrder;
    int bSliceOrder = 0;
    int64_t nSourceBytes = 0;
    float fMaxSpeed = 1.0f;
    const AdjustmentReading& adjustment;
    int64_t nLoops = 1;
    int64_t nLoopCount = 16;
};

SliceTables BuildSliceTables(const SliceTableSources& sources);

} // namespace beatmaps
