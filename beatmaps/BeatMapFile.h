#pragma once

// The MIDI beat map: the note-on times of the second track, as fractions of the last one.

#include "beatmaps/MapEntries.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace beatmaps {

struct BeatMapReading {
    ReadStatus status = ReadStatus::NotTried;
    // Entries 0 .. nEntries - 1 of `map` were read (only when status is Read); a reader of a
    // table keeps its other entries as they were.
    uint16_t nEntries = 0;
    std::array<float, kMapEntries> map{};
};

BeatMapReading ReadBeatMap(std::span<const uint8_t> bytes);

// Bounded readers of the MIDI map: nothing when the value does not lie wholly inside `bytes`;
// the cursor advances only on success.
std::optional<uint32_t> ReadBigEndian32(size_t& cursor, std::span<const uint8_t> bytes);
std::optional<uint32_t> ReadVarLength(size_t& cursor, std::span<const uint8_t> bytes);

} // namespace beatmaps
