#pragma once

// The practice window's status area: what a musician reads from a few steps away under the
// cycle. The lines are plain text (tested as such); drawing them is one call.

#include "hosts/orvex-host/Talas.h"
#include "platform/gfx/Rect.h"

#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Surface;
}

namespace host {

struct PracticeStatus {
    std::string sound;          // the sound's file name
    const Tala* tala = nullptr; // the tala the cycle follows, if the host knows it
    int beats = 0;              // nLoopCount
    int loops = 1;              // nLoops
    double speed = 1.0;         // the speed factor in force
    double recordedBpm = 0.0;   // the recording's own tempo, from the loop's length
    int matra = 0;              // 1-based, 0 before the first beat is heard
    long cycle = 0;             // cycles begun since Play
    int keyCents = 0;
    std::optional<double> rampTempo; // percent, while a ramp runs
    std::vector<std::string> aids; // "Sa D (+100 cents)", "section 9-16", ...: the last line's end
    bool playing = false;
};

std::vector<std::string> StatusLines(const PracticeStatus& status);

// The lines in `area` of `dc`, in a face sized to the area, on the window's background.
void DrawStatus(gfx::Surface& dc, const gfx::Rect& area, const std::vector<std::string>& lines);

// "+100", "-10", "0".
std::string CentsText(int cents);

} // namespace host
