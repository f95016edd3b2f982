#pragma once

#include <array>
#include <cstddef>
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

namespace audio {

// The header our writers put before 16-bit PCM samples: RIFF, a 16-byte "fmt " and the "data"
// chunk's head, sized for `frames` frames. A size past what the header's fields hold is stated
// as the most they hold, so a reader still finds the samples.
constexpr size_t kPcmWavHeaderBytes = 44;
std::array<uint8_t, kPcmWavHeaderBytes> PcmWavHeader(uint32_t rate, uint16_t channels,
                                                     uint64_t frames);

} // namespace audio
