#pragma once

// How the engine holds sounds: one decoded or mapped sound for every stream of the same file
// (the same device, inode, size and modification time), freed with its last stream; and the
// hand-over by which a caller that has just written a WAV from a decoding stream lets the next
// load of that WAV take the samples it already has.

#include "platform/audio/bass.h"

#include <cstdint>

namespace audio {

struct SoundStatistics {
    uint64_t liveSounds = 0;      // sample buffers and mappings held now
    uint64_t liveSampleBytes = 0; // their samples' bytes
    uint64_t mappedLoads = 0;     // streams whose file was mapped
    uint64_t decodedLoads = 0;    // streams whose file was decoded
    uint64_t sharedLoads = 0;     // streams that took a sound already held
    uint64_t grownBuffers = 0;    // times a decoding buffer grew past the size it was given
};

// Counted since the process started; any thread.
SoundStatistics GetSoundStatistics();

// `stream` is a decoding stream that has delivered all its data, which the caller wrote, in
// order, as the samples of the 16-bit PCM WAV file at `wavPath`, now complete and closed: every
// sample as delivered, except that -32768 was written as -32767 when `minimumRaised`. The next
// BASS_StreamCreateFile of that file as it is now (device, inode, size, modification time) then
// takes these samples instead of reading the file. They are kept for it until that load, the
// next hand-over or BASS_Free. With `minimumRaised` the stream's own samples may be raised in
// place. False, and nothing is kept, when the stream is unknown, not a decoding stream or not
// at its end, or when the file's header does not describe exactly those samples. Not from a
// sync callback.
bool HandOverDecodedSound(HSTREAM stream, const char* wavPath, bool minimumRaised);

} // namespace audio
