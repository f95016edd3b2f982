#pragma once

// The MIDI beat maps of the demo library: a tempo track, then a second track holding one
// note-on at each marked time and nothing else the companion-file reader would misread.

#include <cstdint>
#include <string>
#include <vector>

namespace demolibrary {

constexpr uint32_t kTicksPerBeat = 480;

// `ticks` rise from 0; the last marks the end of the mapped span.
std::string BeatMapMidi(const std::vector<uint32_t>& ticks, double bpm);

} // namespace demolibrary
