#pragma once

// MPEG layer 3 through the system's ACM codec: the frames from the first one on (after an
// ID3v2 tag) run through one ACM stream into 16-bit PCM at the frames' rate and channel count;
// what an encoder's Info frame says was added around the sound is then cut, as a gapless
// decoder cuts it.

#include <cstdint>
#include <optional>
#include <vector>

namespace audio::detail {

struct AcmSound {
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples; // interleaved
};

enum class AcmResult { Decoded, NotMpeg, Failed };

// NotMpeg: no layer 3 frame followed by another in the first MiB; Failed: the codec is missing
// or refused the frames.
AcmResult DecodeMp3WithAcm(const std::vector<uint8_t>& bytes, AcmSound& sound);

} // namespace audio::detail
