#pragma once

// A grid of beats through a recording's strokes at a given period, following a tempo that
// drifts slowly: where each beat falls by the tempo, and which stroke (if any) is its own.

#include "analysis/StrokeOnsets.h"

#include <vector>

namespace analysis {

struct BeatGrid {
    double period = 0;         // the period the grid was tracked at, seconds
    std::vector<double> times; // beat k by the tempo, seconds; from the first beat to past the end
    std::vector<int> stroke;   // index into the onsets of beat k's stroke, -1 on a rest
};

// The strokes' attack times in seconds.
std::vector<double> OnsetSeconds(const std::vector<StrokeOnset>& onsets, uint32_t rate);

// How far a beat's stroke may lie from where the tempo puts it: hand-played timing, but well
// short of the strokes between the beats.
double StrokeTolerance(double period);

// The onset that best fits a beat expected at `center` (strong and near), -1 for none within
// `tolerance`.
int StrokeNear(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
               double center, double tolerance);

// The time of one beat at `period`: the phase that the strongest strokes of the first beats
// agree on.
double FoldPhase(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
                 double period);

// Beats `period` apart through the strokes, one of them at `phase`; beat 0 is the first beat
// at or after the start, and the grid runs one beat past `length` seconds.
BeatGrid TrackBeats(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
                    double length, double period, double phase);

// Beat `beat` is known to fall at `time` (the recording's end, say): the beats without a
// stroke are placed again with it among the strokes.
void AnchorBeat(BeatGrid& grid, const std::vector<double>& seconds, int beat, double time);

} // namespace analysis
