#include "hosts/orvex-host/HeardStep.h"

#include "beatmaps/SliceSteps.h"

#include <algorithm>

namespace host {

TempoHeard TempoInForce(const beatmaps::SliceTablesView& tables, double asked) {
    TempoHeard heard;
    if (!tables.bVariable) {
        heard.ownTempo = true;
        return heard;
    }
    float speed = float(asked);
    if (beatmaps::AboveCap(tables, speed)) {
        speed = tables.fMaxSpeed;
        heard.cap = tables.fMaxSpeed;
    }
    heard.speed = beatmaps::PlayingSpeed(tables, speed);
    return heard;
}

int RecordingBeatHeard(const beatmaps::SliceTablesView& tables, int beats, int loops, int matra,
                       long cycle) {
    loops = std::max(loops, 1);
    const int passBeats = beats * loops;
    if (beats <= 0 || matra < 1 || matra > beats || tables.nSourceSlices != passBeats || cycle < 0)
        return -1;
    const int beat = int(cycle % loops) * beats + matra - 1;
    // The step whose time on the grid holds the beat's start; the grid's fractions are floats,
    // so a start a rounding below the beat is the beat's.
    const double at = double(beat) / passBeats + 1e-4 / passBeats;
    const int steps = std::min<int>(tables.nGridSteps, beatmaps::kMapEntries - 1);
    int step = 0;
    while (step + 1 < steps && double(tables.SliceGrid[size_t(step + 1)]) <= at)
        ++step;
    const int slice = beatmaps::PlayedSlice(tables, uint16_t(step));
    return slice < passBeats ? slice : -1;
}

} // namespace host
