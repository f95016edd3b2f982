#pragma once

// The sounds of the page. The page fetches every file a load may open into the module's file
// system first. MP3 (libmpg123, built from the source of the version the native build links)
// and PCM WAVs of 8 and 16 bits are then read by the module itself, as natively; any other
// sound is decoded by the browser (decodeAudioData, asynchronously, so before the load that
// opens it), and the page hands its PCM over here under the file's path. The engine's decoder
// takes it from here for that file as it was then (the same identity; see BrowserDecoder.cpp).
//
// What the page hears, against the native control:
//   - a PCM WAV of 8 or 16 bits: the same samples (the browser's own decoding read positive
//     16-bit samples from 16368 up one step high: it scales them by 1/32767, not 1/32768);
//   - an MP3: the same frames (length, gapless trimming, stream changes), and the same
//     values but for the last bit of some: natively libmpg123 runs the synthesis filter in
//     the processor's own assembly form (AVX, or SSE where AVX is missing), here in its
//     portable C form, and their sums round apart by one step on 0.1 to 0.4 % of the samples
//     (the two native forms, AVX and SSE, differ from each other on 0.1 %). The WAV that the
//     page's expansion of an MP3 writes differs from the native tool's in the same way only;
//   - any other file (24- or 32-bit and float WAV, FLAC, Ogg): the browser's floats rounded to
//     16 bits, where natively libsndfile converts them; they may differ by a step.

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio::web {

// A buffer for `frames` interleaved 16-bit frames of `channels` channels at `rate`, kept for the
// file now at `path` (replacing what was kept for that path); the caller fills it before the
// next load. Null when no regular file is at `path`, the sizes are unusable or memory runs out.
int16_t* PrepareBrowserSound(const std::string& path, uint32_t channels, uint32_t rate,
                             size_t frames);

// True when the module reads the file now at `path` itself (MP3, or a PCM WAV of 8 or 16 bits,
// which it refuses where the native build does): the page then leaves it to the load instead
// of decoding it.
bool ReadsSoundItself(const std::string& path);

// True when a decoding is kept for the file now at `path`, as it is now: a load of that file
// takes it, so the page need not decode the same file again.
bool HasBrowserSound(const std::string& path);

} // namespace audio::web
