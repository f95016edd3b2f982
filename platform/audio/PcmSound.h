#pragma once

#include "platform/audio/SampleStorage.h"

#include <cstdint>
#include <memory>

namespace audio::detail {

// The sounds the engine takes: any other file is refused as a sample format it does not know.
constexpr uint32_t kMaxSoundChannels = 32;
constexpr uint32_t kMinSoundRate = 1000;
constexpr uint32_t kMaxSoundRate = 768000;

// A whole sound: 16-bit signed samples, interleaved, at the file's own rate and channel count.
// The samples never change once the sound is made, so every stream of the same file shares
// them and the mixer reads them in place without a lock.
struct PcmSound {
    std::shared_ptr<const SampleStorage> storage;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t originalBits = 16;
    uint32_t containerType = 0;

    const int16_t* Samples() const { return storage ? storage->Data() : nullptr; }
    int64_t Frames() const {
        return storage && channels ? int64_t(storage->Count() / channels) : 0;
    }
};

} // namespace audio::detail
