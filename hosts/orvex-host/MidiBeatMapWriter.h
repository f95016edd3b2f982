#pragma once

// The MIDI form of a beat map, as the control's readers read it: a format 1 file whose first
// track holds the tempo and whose second holds one note-on per beat and one at the loop's end,
// and nothing else (no note-offs: every note-on time is a slice boundary).

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// `noteFrames`: rising frame positions, the first 0 and the last the loop's end. One tick is
// one frame (for sounds shorter than about 100 minutes; longer ones count ticks of a few
// frames), and the tempo track says how long a tick is, so a sequencer shows the map at the
// sound's own tempo. The first note of every cycle of `matras` beats has its own key.
std::string MidiBeatMapBytes(const std::vector<int64_t>& noteFrames, uint32_t rate, double bpm,
                             int matras);

} // namespace host
