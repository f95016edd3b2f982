#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct WavData {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved

    int64_t Frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

// Any sound file libsndfile reads, as 16-bit samples; empty when it does not open.
std::optional<WavData> ReadWav(const std::string& path);

} // namespace testsupport
