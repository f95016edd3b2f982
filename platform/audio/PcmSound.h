#pragma once

#include <cstdint>
#include <vector>

namespace audio::detail {

// A whole sound, decoded: 16-bit signed samples, interleaved, at the file's own rate and
// channel count. The mixer reads it in place; it never changes after decoding.
struct PcmSound {
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t originalBits = 16;
    uint32_t containerType = 0;

    int64_t Frames() const { return channels ? int64_t(samples.size() / channels) : 0; }
};

} // namespace audio::detail
