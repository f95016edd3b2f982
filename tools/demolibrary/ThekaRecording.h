#pragma once

// One cycle of a tala's theka, played on synthesised tabla and looped seamlessly: the strokes
// that ring past the end of the cycle ring on into its start, as they would in a cycle played
// again and again.

#include "hosts/orvex-host/Talas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demolibrary {

constexpr double kRate = 44100.0;
constexpr int kChannels = 2;

struct ThekaPlaying {
    double bpm = 80.0; // must give a whole number of frames a beat
    double sa = 277.18;
    // Beat k sounds offsetTicks[k] ticks (of kTicksPerBeat a beat) late, early when negative:
    // an unsteady hand. Empty: every beat on time. Beat 0, sam, stays where it is.
    std::vector<int> offsetTicks;
};

struct ThekaRecording {
    std::vector<int16_t> samples; // interleaved stereo
    int64_t framesPerBeat = 0;
    std::vector<uint32_t> beatTicks; // where each beat sounds, then the end of the cycle
};

std::optional<ThekaRecording> RecordTheka(const host::Tala& tala, const ThekaPlaying& playing,
                                          std::string& error);

} // namespace demolibrary
