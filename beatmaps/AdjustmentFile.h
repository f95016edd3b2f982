#pragma once

// The beat adjustment file: snap the timing grid to equal divisions, or move chosen steps to
// given places. The slice tables apply what it says.

#include "beatmaps/MapEntries.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

namespace beatmaps {

// The adjustment settings, as a file gives them or as a load left them without one.
struct AdjustmentReading {
    ReadStatus status = ReadStatus::NotTried;
    uint16_t nSnapDivisions = 1;
    float fSnapThreshold = 0.0f;
    uint16_t nAdjustScale = 0;
    uint16_t nAdjustLast = 0;
    std::array<uint16_t, kMapEntries> AdjustIndex{};
    std::array<float, kMapEntries> AdjustValue{};
    // The pairs whose value the file gave; a pair without one keeps the value a previous load
    // left (the record holds it), and the table construction reads that.
    std::bitset<kMapEntries> valueGiven;
    friend bool operator==(const AdjustmentReading&, const AdjustmentReading&) = default;
};

AdjustmentReading ReadAdjustment(std::span<const uint8_t> bytes);

} // namespace beatmaps
