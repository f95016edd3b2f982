#pragma once

// Which level of a recording's pulse is its beat. The strokes repeat at the matra, at its
// halves or thirds, and at two or three matras; the matras are the level whose positions carry
// the full strokes, with the quieter ones (subdivisions, ghost strokes) between them.

#include "analysis/BeatGrid.h"

#include <optional>

namespace analysis {

// The beat grid of the recording, starting from its pulse. With `beatsInLength` (matras times
// cycles, when the cycles were given) the level is the one whose beats fill the recording's
// length in that number, when one does.
BeatGrid ChooseBeatLevel(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
                         double length, double pulse, std::optional<int> beatsInLength);

} // namespace analysis
