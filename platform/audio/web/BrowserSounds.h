#pragma once

// Sounds the page has decoded for the engine. A browser decodes WAV and MP3 itself
// (decodeAudioData), asynchronously, so the page fetches and decodes a sound before the load
// that opens it: it puts the file itself in the module's file system, then hands the PCM over
// here under the file's path. The engine's decoder takes it from here for that file as it was
// then (the same identity; see BrowserDecoder.cpp).

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio::web {

// A buffer for `frames` interleaved 16-bit frames of `channels` channels at `rate`, kept for the
// file now at `path` (replacing what was kept for that path); the caller fills it before the
// next load. Null when no regular file is at `path`, the sizes are unusable or memory runs out.
int16_t* PrepareBrowserSound(const std::string& path, uint32_t channels, uint32_t rate,
                             size_t frames);

// True when a decoding is kept for the file now at `path`, as it is now: a load of that file
// takes it, so the page need not decode the same file again.
bool HasBrowserSound(const std::string& path);

} // namespace audio::web
