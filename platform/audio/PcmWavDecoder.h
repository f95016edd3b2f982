#pragma once

// Reading a WAV of 8- or 16-bit integer PCM without a decoder library: where no libsndfile
// exists (the browser, Windows), this is how the engine reads the WAVs the expansion writes.

#include "platform/audio/PcmSound.h"

#include <cstdint>

namespace audio::detail {

// The samples of the open file `fd` of `fileSize` bytes, a PCM WAV of 16 or 8 bits of up to 8
// channels, sample for sample as the native build reads them: the file's own values, or
// (v - 128) << 8 for 8 bits. BASS_OK; BASS_ERROR_FILEFORM for any other file (a data chunk of
// size 0, as libsndfile refuses it, or no frames), BASS_ERROR_MEM, BASS_ERROR_FILEOPEN when a
// read fails. Nothing is read whole first: the samples go from the file into their storage, a
// block at a time where they need changing.
int ReadPcmWav(int fd, uint64_t fileSize, PcmSound& sound);

// Whether the file says it is a PCM WAV of 8 or 16 bits, whether its samples can be read or not.
bool DeclaresPcmWav(int fd, uint64_t fileSize);

} // namespace audio::detail
