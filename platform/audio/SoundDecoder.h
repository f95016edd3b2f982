#pragma once

#include "platform/audio/PcmSound.h"

namespace audio::detail {

// Decodes a whole file into memory, on the caller's thread. Returns BASS_OK or the error code
// that BASS_StreamCreateFile reports (file open, file format, sample format, memory).
int DecodeSoundFile(const char* path, PcmSound& sound);

// The two back ends, each reading an open file from its start: libsndfile for WAV, AIFF, FLAC,
// Ogg and the rest it knows; libmpg123 for MPEG audio (gapless, length exact after a full scan).
int DecodeWithSndfile(int fd, PcmSound& sound, bool& isMpeg);
int DecodeMpeg(int fd, PcmSound& sound);

} // namespace audio::detail
