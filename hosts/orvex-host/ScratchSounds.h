#pragma once

// Sounds the host makes for itself (the click, a count-in): written as 16-bit PCM WAVs into a
// private folder of its own, opened as streams, and removed with the folder when it goes. The
// engine maps a PCM WAV whole at once, so the files are not needed after the stream is made.

#include "platform/audio/bass.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class ScratchSounds {
public:
    ScratchSounds() = default;
    ~ScratchSounds();
    ScratchSounds(const ScratchSounds&) = delete;
    ScratchSounds& operator=(const ScratchSounds&) = delete;

    // A stream of `samples` (interleaved, `channels` a frame) at `rate`; 0 when it cannot be
    // written or opened.
    HSTREAM Open(const std::vector<int16_t>& samples, int channels, uint32_t rate);

private:
    std::string folder_; // empty until the first sound
    int files_ = 0;
};

} // namespace host
