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
    double speed = 1.0;         // the speed factor the heard step plays at
    double recordedBpm = 0.0;   // the recording's own tempo, from the loop's length
    int matra = 0;              // 1-based, 0 before the first beat is heard
    long cycle = 0;             // cycles begun since Play
    int keyCents = 0;
    std::optional<double> rampTempo; // percent, while a ramp runs
    std::vector<std::string> aids; // "Sa D (+100 cents)", "section 9-16", ...: the last line's end
    bool playing = false;
    int heardBeat = -1;             // the recording's beat heard (from 0); -1: the matra's own
    std::optional<double> capTempo; // percent, where a slice order holds the tempo asked back
    bool beatMap = true;            // false: the sound plays at its own tempo, whatever asked
    int volume = -1;                // 0 to 256; -1: not shown
};

std::vector<std::string> StatusLines(const PracticeStatus& status);

// The bol of the beat being heard, "" when the tala does not say.
std::string HeardBol(const PracticeStatus& status);

// What the status area shows, as one line for a script: "matra M bol B tempo P % bpm X key K",
// then "capped", "ramp R %" and "no beat map" where they apply.
std::string StatusReport(const PracticeStatus& status);

// The command that drafts a beat map for the sound, for a sound that has none.
std::string BeatmapCommand(const std::string& sound, int beats);

// The lines in `area` of `dc`, in a face sized to the area, on the window's background.
void DrawStatus(gfx::Surface& dc, const gfx::Rect& area, const std::vector<std::string>& lines);

// "+100", "-10", "0".
std::string CentsText(int cents);

} // namespace host
