#pragma once

// A sound decoded a part at a time on a thread of its own, a few parts ahead of the one who
// takes them: the decoding of the next parts overlaps the work done on this one.

#include "platform/audio/DecodingInParts.h"

#include <string>

namespace host {

// Decodes `path` as audio::DecodeFileInParts does, with the same calls of `to` in the same
// order and the same result, but `to` is called on the caller's thread while a second thread
// decodes: at most a few parts wait between the two. A part `to` refuses ends the decoding.
int DecodeFileAhead(const std::string& path, audio::SampleReceiver& to);

} // namespace host
