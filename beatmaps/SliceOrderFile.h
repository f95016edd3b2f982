#pragma once

// The slice order file: optionally another sound to play and its span, a speed cap, then the
// source slice of each play step.

#include "beatmaps/MapEntries.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace beatmaps {

struct SliceOrderReading {
    ReadStatus status = ReadStatus::NotTried;
    // Every entry the file does not give is 0.
    std::array<uint16_t, kMapEntries> order{};
    // What the file gives besides the order; what it leaves out stays as the record had it.
    std::optional<std::string> soundName; // the other sound's name, without folder or extension
    std::optional<int64_t> nSourceBytes;  // its span, given only after a name
    std::optional<float> fMaxSpeed;
};

SliceOrderReading ReadSliceOrder(std::span<const uint8_t> bytes);

// The file that plays instead of `current`: the named sound's WAV in current's folder.
std::string OtherSoundPath(const std::string& current, const std::string& name);

} // namespace beatmaps
