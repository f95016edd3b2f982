// The status area's content as words: the bol heard, the line a script reads at each beat, and
// the advice for a sound without a beat map.

#include "hosts/orvex-host/StatusArea.h"
#include "hosts/orvex-host/TempoRamp.h"

#include <cstdio>

namespace host {

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

std::string HeardBol(const PracticeStatus& s) {
    if (s.tala == nullptr || s.tala->beats != s.beats || s.matra < 1 || s.matra > s.beats)
        return {};
    // Where the slices are played in another order, the bol is that of the slice heard.
    const int beat = s.heardBeat >= 0 ? s.heardBeat % s.tala->beats : s.matra - 1;
    return std::string(s.tala->bols[size_t(beat)]);
}

std::string StatusReport(const PracticeStatus& s) {
    const double tempo = s.beatMap ? TempoOfSpeed(s.speed) : 100.0;
    // Without a beat map nothing tells the recording's tempo.
    const double bpm = s.beatMap ? s.recordedBpm * tempo / 100.0 : 0.0;
    const std::string bol = HeardBol(s);
    std::string line = "matra " + std::to_string(s.matra) + " bol " + (bol.empty() ? "-" : bol) +
                       " tempo " + Fixed(tempo, 1) + " % bpm " + Fixed(bpm, 1) + " key " +
                       CentsText(s.keyCents);
    if (s.capTempo)
        line += " capped";
    if (s.rampTempo)
        line += " ramp " + Fixed(*s.rampTempo, 0) + " %";
    if (!s.beatMap)
        line += " no beat map";
    return line;
}

std::string BeatmapCommand(const std::string& sound, int beats) {
    return "orvex-host beatmap " + sound + " --beats " +
           (beats > 0 ? std::to_string(beats) : std::string("N"));
}

} // namespace host
