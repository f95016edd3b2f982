#pragma once

// The expansion for a caller that does not load the sound afterwards (the console tool): the
// samples go from the decoder to the WAV a part at a time, so memory stays the same however
// long the sound. What it writes and reports is what ExpandSound writes and reports.

#include "expand/SoundExpansion.h"

#include <string>

namespace expand {

// As ExpandSound, for a style without a gain, a hand-over or an `opened` call. A file that is
// not decoded in parts (no MPEG audio) goes to ExpandSound.
Outcome ExpandSoundInParts(const std::string& source, const std::string& destination,
                           const ExpansionStyle& style);

} // namespace expand
