#pragma once

#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>

namespace testsupport {

// tc.wav in `dir`: `beats` beats of `beatFrames` stereo frames whose every frame tells where it
// came from, with its beat map (tc.xpp); with `reversed`, an xp2 grid and an xp3 order that
// play the slices last to first, so that every jump shows in the output. Returns the sound's
// path.
std::string WriteTimeCodedSound(const TempDir& dir, int beats, int64_t beatFrames,
                                bool reversed = false);

} // namespace testsupport
