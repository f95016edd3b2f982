#pragma once

#include "platform/audio/DecodingInParts.h"
#include "platform/audio/PcmSound.h"

namespace audio::detail {

// Decodes a whole open file into memory, on the caller's thread (the caller keeps the
// descriptor; -1 stands for a file that did not open). Returns BASS_OK or the error code that
// BASS_StreamCreateFile reports (file open, file format, sample format, memory).
int DecodeSoundFile(int fd, PcmSound& sound);

// The two back ends, each reading an open file from its start: libsndfile for WAV, AIFF, FLAC,
// Ogg and the rest it knows (Linux only); libmpg123 for MPEG audio on Linux and Windows alike
// (gapless; the length exact from the Info tag where the decoding bears it out, else from a full
// scan).
int DecodeWithSndfile(int fd, PcmSound& sound, bool& isMpeg);
int DecodeMpeg(int fd, PcmSound& sound);
// DecodeMpeg's samples handed to `to` a part at a time (DecodeFileInParts).
int DecodeMpegInParts(int fd, SampleReceiver& to);

} // namespace audio::detail
