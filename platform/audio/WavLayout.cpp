/*
 * Finds 16-bit PCM samples inside a WAV so they can be used straight from the file, and builds the
 * 44-byte header for writing such a WAV. Reading walks the RIFF chunks by offset: "fmt " must come
 * first and pass the layout checks, then the first "data" chunk fixes offset and frame count. The
 * reader and the header builder share the format constants but keep no state between calls.
 */
#include "platform/audio/WavLayout.h"

#include "platform/audio/PcmSound.h"

#include <array>
#include <bit>
#include <cstring>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint16_t kSampleBits = 16;
// Bounds the reads spent on a file made of many tiny chunks; without "data" among the first 64 the
// file is refused.
constexpr int kMaxChunks = 64;
constexpr size_t kFmtBytes = 16;
constexpr size_t kExtensibleFmtBytes = 40;
// The tail of the PCM sub-format GUID, after its first two bytes (the format tag).
constexpr std::array<uint8_t, 14> kPcmGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before its shift, as shifting a promoted int by 24 could reach the sign
    // bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

bool ReadAt(int fd, uint64_t at, uint8_t* to, size_t bytes) {
    // pread leaves the descriptor's own offset where it was. A short read counts as failure, so
    // callers never parse a partly filled buffer.
    return pread(fd, to, bytes, off_t(at)) == ssize_t(bytes);
}

} // namespace

std::optional<PcmWavLayout> ReadPcmWavLayout(int fd, uint64_t fileSize) {
    // The samples are used as they lie in the file.
    if constexpr (std::endian::native != std::endian::little)
        return std::nullopt;
    uint8_t riff[12];
    if (fileSize < sizeof riff || !ReadAt(fd, 0, riff, sizeof riff) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    PcmWavLayout layout;
    bool haveFormat = false;
    uint64_t at = sizeof riff;
    for (int chunk = 0; chunk < kMaxChunks && at + 8 <= fileSize; ++chunk) {
        uint8_t head[8];
        if (!ReadAt(fd, at, head, sizeof head))
            return std::nullopt;
        // Held in 64 bits so that adding a size near 4 GiB to the offset cannot wrap and send the
        // walk backwards.
        const uint64_t size = Le32(head + 4);
        const uint64_t body = at + sizeof head;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // Zeroed because a 16-byte chunk fills only the first part; the extensible fields are
            // consulted only when the chunk has all 40 bytes.
            uint8_t fmt[kExtensibleFmtBytes] = {};
            if (haveFormat || size < kFmtBytes ||
                !ReadAt(fd, body, fmt, size < sizeof fmt ? size_t(size) : sizeof fmt))
                return std::nullopt;
            const uint16_t tag = Le16(fmt);
            layout.channels = Le16(fmt + 2);
            layout.rate = Le32(fmt + 4);
            const uint16_t blockAlign = Le16(fmt + 12);
            const uint16_t bits = Le16(fmt + 14);
            const bool pcm = tag == kFormatPcm ||
                             (tag == kFormatExtensible && size >= kExtensibleFmtBytes &&
                              Le16(fmt + 24) == kFormatPcm &&
                              std::memcmp(fmt + 26, kPcmGuidTail.data(), kPcmGuidTail.size()) == 0);
            // The block align must leave no gaps between frames: stereo needs exactly 4 bytes.
            if (!pcm || bits != kSampleBits || layout.channels < 1 ||
                layout.channels > kMaxSoundChannels || blockAlign != 2 * layout.channels ||
                layout.rate < kMinSoundRate || layout.rate > kMaxSoundRate)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // A size of 0 is left to the decoder, which knows the writers that leave it so.
            if (!haveFormat || size == 0 || body > fileSize)
                return std::nullopt;
            // The smaller of claimed and present bytes counts. With the body at 44 in a 1046-byte
            // file claiming 4000, 1002 bytes are held: 250 stereo frames, the last 2 bytes
            // dropped.
            const uint64_t held = fileSize - body < size ? fileSize - body : size;
            layout.dataOffset = body;
            layout.frames = held / (2 * layout.channels);
            if (layout.frames == 0)
                return std::nullopt;
            return layout;
        }
        at = body + size + (size & 1); // chunks are padded to even sizes
    }
    return std::nullopt;
}

} // namespace audio::detail

namespace audio {

std::array<uint8_t, kPcmWavHeaderBytes> PcmWavHeader(uint32_t rate, uint16_t channels,
                                                     uint64_t frames) {
    // Leaves room for the RIFF size, which is the data size plus 36, to fit its 32-bit field too.
    constexpr uint32_t kMostData = 0xFFFFFFFFu - kPcmWavHeaderBytes;
    const uint32_t frameBytes = uint32_t(channels) * (detail::kSampleBits / 8);
    const uint64_t dataBytes = frames * frameBytes;
    const uint32_t data = dataBytes > kMostData ? kMostData : uint32_t(dataBytes);
    std::array<uint8_t, kPcmWavHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 176400 bytes of data give 176436.
    detail::PutLe(header.data() + 4, data + kPcmWavHeaderBytes - 8, 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    detail::PutLe(header.data() + 16, detail::kFmtBytes, 4);
    detail::PutLe(header.data() + 20, detail::kFormatPcm, 2);
    detail::PutLe(header.data() + 22, channels, 2);
    detail::PutLe(header.data() + 24, rate, 4);
    detail::PutLe(header.data() + 28, rate * frameBytes, 4);
    detail::PutLe(header.data() + 32, frameBytes, 2);
    detail::PutLe(header.data() + 34, detail::kSampleBits, 2);
    std::memcpy(header.data() + 36, "data", 4);
    detail::PutLe(header.data() + 40, data, 4);
    return header;
}

} // namespace audio
