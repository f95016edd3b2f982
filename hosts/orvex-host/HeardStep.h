#pragma once

// What the practice window tells of the sound being heard, from the tables its load built: the
// tempo a speed factor plays at (a sound without a beat map keeps its own, a slice order caps
// the factor), and which beat of the recording a beat of the cycle plays, where a slice order
// or a second grid moves the recording's beats about.

#include "beatmaps/SliceTables.h"

#include <optional>

namespace host {

struct TempoHeard {
    double speed = 1.0;        // the factor the steps play at
    std::optional<double> cap; // the slice order's cap, when it holds back the factor asked
    bool ownTempo = false;     // no beat map: the sound plays at its own tempo, whatever asked
};

TempoHeard TempoInForce(const beatmaps::SliceTablesView& tables, double asked);

// The recording's beat (from 0) whose slice plays at beat `matra` (from 1) of cycle `cycle`
// (from 0) of a cycle of `beats` beats, `loops` cycles a pass; -1 when the recording's slices
// are not one a beat.
int RecordingBeatHeard(const beatmaps::SliceTablesView& tables, int beats, int loops, int matra,
                       long cycle);

} // namespace host
