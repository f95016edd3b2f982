#pragma once

// A recording's strokes as the beat-map drafting reads them: the file read or decoded block by
// block (MPEG audio by the audio library's decoding in parts, WAV and the like by libsndfile),
// its channels averaged, each block handed to the stroke finder and let go, so that an hour of
// sound takes no more memory than a minute.

#include "analysis/StrokeOnsets.h"

#include <optional>
#include <string>

namespace host {

// Decodes `path` with the audio library, as a load would (WAV, MP3, ...): nothing, with a
// reason in `error`, when it is not a sound the library opens. Starts the library without an
// output device when no other part of the process has started it, and shuts it down again.
std::optional<analysis::RecordingStrokes> ReadRecordingStrokes(const std::string& path,
                                                               std::string& error);

} // namespace host
