#pragma once

// The beat map as the control itself reads it: what `inspect` and a load will see. Kept to one
// small adapter over the control's readers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// The map the control's reader makes of MIDI bytes, up to its entry 1.0; nothing when the
// reader rejects them or finds no beats.
std::optional<std::vector<float>> ReadBeatMapAsControl(std::span<const uint8_t> bytes);

// The BeatMap that a load of `sound` takes from its companion files, up to its entry 1.0;
// nothing when no xpp file was read.
std::optional<std::vector<float>> InspectedBeatMap(const std::string& sound);

} // namespace host
