#pragma once

#include <cstdint>
#include <optional>

namespace audio::detail {

// Where the samples of a WAV file lie when they are already in the engine's layout: 16-bit
// signed PCM, little-endian, interleaved.
struct PcmWavLayout {
    uint64_t dataOffset = 0;
    uint64_t frames = 0; // what the file holds, however much the header claims
    uint32_t rate = 0;
    uint32_t channels = 0;
};

// Reads the header of the open file `fd` of `fileSize` bytes, chunk by chunk, within the file.
// Empty for any other kind of file, a header it cannot be sure of, or no frames at all.
std::optional<PcmWavLayout> ReadPcmWavLayout(int fd, uint64_t fileSize);

} // namespace audio::detail
