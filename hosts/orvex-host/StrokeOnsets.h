#pragma once

// Where the strokes of a recording begin. aubio's onset detector finds them; each is then moved
// to the first sample of its attack, which the detector's frames only bracket.

#include "hosts/orvex-host/MonoRecording.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

struct StrokeOnset {
    int64_t attack = 0; // the frame where the stroke's attack begins
    float strength = 0; // how far the stroke's peak rises over what was ringing before (0..1)
};

// Every stroke found, in rising order of attack, no two closer than a stroke's own attack.
std::vector<StrokeOnset> FindStrokeOnsets(const MonoRecording& recording);

// The first clear attack that begins inside [from, to), looked for in the samples
// themselves: also for a matra whose stroke the detector passed over. Nothing when the sound
// there only decays.
std::optional<StrokeOnset> FindAttack(const MonoRecording& recording, int64_t from, int64_t to);

} // namespace host
