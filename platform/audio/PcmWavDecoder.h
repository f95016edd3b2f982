#pragma once

// Reading a WAV of integer PCM without a decoder library: where no libsndfile exists (the
// browser, Windows), this is how the engine reads the WAVs the expansion writes.

#include "platform/audio/PcmSound.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace audio::detail {

// All bytes of an open file from its start; nothing when a read fails.
std::optional<std::vector<uint8_t>> ReadWholeFile(int fd);

// A RIFF/WAVE file of 8- or 16-bit integer PCM, up to 8 channels, into `sound`: BASS_OK, or
// BASS_ERROR_FILEFORM (no WAV), BASS_ERROR_FORMAT (another sample format), BASS_ERROR_MEM.
int DecodePcmWav(const std::vector<uint8_t>& bytes, PcmSound& sound);

} // namespace audio::detail
