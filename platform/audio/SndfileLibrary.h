#pragma once

// libsndfile, loaded the first time a file needs it, as SDL is when a device first opens: a
// process that only decodes MPEG audio (the console tool expanding MP3s) or renders a PCM WAV
// does not load it, nor the codec libraries it brings (FLAC, Vorbis, Opus, LAME), whose pages
// would be most of that process's memory and whose loading most of a short render's start.

#include <sndfile.h>

namespace audio::detail {

struct SndfileApi {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_open_virtual) openVirtual = nullptr;
    decltype(&sf_open_fd) openFd = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_command) command = nullptr;
    decltype(&sf_readf_short) readfShort = nullptr;
    decltype(&sf_readf_float) readfFloat = nullptr;
    decltype(&sf_writef_short) writefShort = nullptr;

    bool loaded = false; // every one of them found
};

// The library's functions; none of them when it cannot be loaded. Any thread.
const SndfileApi& Sndfile();

} // namespace audio::detail
