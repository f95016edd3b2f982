#pragma once

// The pulse of a recording: the shortest interval at which its strokes, weighted by their
// strength, clearly repeat. Which level of the pulse is the beat is decided afterwards.

#include "analysis/StrokeOnsets.h"

#include <vector>

namespace analysis {

// The pulse period in seconds, between 0.06 s and 8 s; 0 when the strokes do not repeat.
double EstimatePulsePeriod(const std::vector<StrokeOnset>& onsets, uint32_t rate);

} // namespace analysis
