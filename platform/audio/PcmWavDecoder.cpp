#include "platform/audio/PcmWavDecoder.h"

#include "platform/audio/bass.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace audio::detail {
namespace {

constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;
constexpr uint16_t kWavPcm = 1;
constexpr size_t kChunkHeader = 8;
constexpr size_t kRiffHeader = 12;
constexpr size_t kFmtBytes = 16;

uint32_t ReadLe(const uint8_t* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadWholeFile(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, off_t(bytes.size()));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), block, block + n);
    }
}

// Every read is bounded by the bytes given.
int DecodePcmWav(const std::vector<uint8_t>& bytes, PcmSound& sound) {
    if (bytes.size() < kRiffHeader || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return BASS_ERROR_FILEFORM;
    uint32_t channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    size_t at = kRiffHeader;
    while (bytes.size() - at >= kChunkHeader) {
        const uint8_t* chunk = bytes.data() + at;
        const size_t length = ReadLe(chunk + 4, 4);
        const size_t body = at + kChunkHeader;
        const size_t available = std::min(length, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < kFmtBytes || ReadLe(chunk + 8, 2) != kWavPcm)
                return BASS_ERROR_FORMAT;
            channels = ReadLe(chunk + 10, 2);
            rate = ReadLe(chunk + 12, 4);
            bits = ReadLe(chunk + 22, 2);
            if (channels == 0 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate ||
                (bits != 8 && bits != 16))
                return BASS_ERROR_FORMAT;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return BASS_ERROR_FILEFORM;
            // A size of 0 (a writer that never went back to fill it in) means "to the end".
            const size_t dataBytes = length == 0 ? bytes.size() - body : available;
            const size_t frameBytes = channels * (bits / 8);
            const size_t frames = dataBytes / frameBytes;
            std::unique_ptr<SampleStorage> storage = SampleStorage::Allocate(frames * channels);
            if (!storage)
                return BASS_ERROR_MEM;
            int16_t* samples = storage->Data();
            const uint8_t* p = bytes.data() + body;
            for (size_t i = 0; i < frames * channels; ++i)
                samples[i] =
                    bits == 16 ? int16_t(ReadLe(p + 2 * i, 2)) : int16_t((int(p[i]) - 128) << 8);
            sound.storage = std::move(storage);
            sound.rate = rate;
            sound.channels = channels;
            sound.originalBits = bits;
            sound.containerType = BASS_CTYPE_STREAM_WAV;
            return BASS_OK;
        }
        // Chunks are padded to an even length.
        const size_t next = body + length + (length & 1);
        if (next <= at || next > bytes.size())
            break;
        at = next;
    }
    return BASS_ERROR_FILEFORM;
}

} // namespace audio::detail
