#pragma once

// Sounds the page has decoded for the engine. A browser decodes WAV and MP3 itself
// (decodeAudioData), asynchronously, so the page fetches and decodes a sound before the load
// that opens it, and hands the PCM over here under the path the load will open. The engine's
// decoder takes it from here (see BrowserDecoder.cpp).

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio::web {

// A buffer for `frames` interleaved 16-bit frames of `channels` channels at `rate`, kept under
// `path` (replacing what was there); the caller fills it before the next load. Null when the
// sizes are unusable or memory runs out.
int16_t* PrepareBrowserSound(const std::string& path, uint32_t channels, uint32_t rate,
                             size_t frames);

} // namespace audio::web
