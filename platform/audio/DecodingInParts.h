#pragma once

// Decoding a sound file a part at a time, for a caller that writes the samples out as they come
// and so needs no memory for the whole sound: the same samples, in the same format, as a
// decoding stream of the file delivers (BASS_StreamCreateFile with BASS_STREAM_DECODE, then
// BASS_ChannelGetData until it has ended).

#include "platform/audio/bass.h"

#include <cstddef>

namespace audio {

// The most bytes one part holds.
constexpr size_t kPartBytes = 1 << 16;

// What DecodeFileInParts returns when Take refused a part.
constexpr int kDecodeStopped = -2;

class SampleReceiver {
public:
    virtual ~SampleReceiver() = default;
    // The samples start (again) from the beginning in this format: any part taken before is
    // void. Before the first part and, rarely, once more after some.
    virtual void Start(const BASS_CHANNELINFO& info) = 0;
    // The next samples, whole frames, at most kPartBytes. False ends the decoding at once.
    virtual bool Take(const void* data, size_t bytes) = 0;
};

// Decodes the file at `path` into `to`. Returns BASS_OK once every sample was taken;
// kDecodeStopped when Take refused; BASS_ERROR_NOTAVAIL, having called nothing of `to`, when the
// file is not one decoded in parts (anything but MPEG audio: a decoding stream takes it whole);
// or the error that BASS_StreamCreateFile would report for the file, also after some parts
// (those parts then are no sound at all). Any thread; not from a sync callback.
int DecodeFileInParts(const char* path, SampleReceiver& to);

} // namespace audio
