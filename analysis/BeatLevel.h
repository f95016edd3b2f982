#pragma once

// Which level of a recording's pulse is its beat. The strokes repeat at the matra, at its
// halves or thirds, and at two or three matras; the matras are the level whose positions carry
// the full strokes, with the quieter ones (subdivisions, ghost strokes) between them. What the
// musician knows decides where the strokes cannot: the number of matras the recording holds,
// or the tala's pattern of strong and light matras, which also tells where sam lies.

#include "analysis/BeatGrid.h"

#include <optional>

namespace analysis {

// The slowest and fastest beats a recording is drafted at; a recording's mean tempo may lie
// this share beyond them, for a drift either way.
constexpr double kMinBpm = 10;
constexpr double kMaxBpm = 400;
constexpr double kBpmSlack = 0.03;

struct CycleShape {
    int matras = 0;
    // Matras times cycles, when the cycles were given.
    std::optional<int> beatsInLength;
    // How strongly each matra of the cycle is struck, sam first (1 for the bass strokes, less
    // for the khali's light ones); empty when the tala is not known.
    std::vector<float> accents;
};

struct LevelChoice {
    BeatGrid grid;
    int samBeat = 0; // the grid's beat that is the first sam
    // The periods, in seconds, of two levels that fit the recording equally well, the chosen
    // one first; empty when one level is clearly the beat.
    std::vector<double> candidates;
};

// The beat grid of the recording, starting from its pulse.
LevelChoice ChooseBeatLevel(const std::vector<double>& seconds,
                            const std::vector<StrokeOnset>& onsets, double length, double pulse,
                            const CycleShape& shape);

} // namespace analysis
