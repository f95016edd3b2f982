#include "platform/audio/PcmWavDecoder.h"

#include "platform/audio/WavLayout.h"
#include "platform/audio/bass.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace audio::detail {
namespace {

constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;
constexpr uint16_t kWavPcm = 1;
constexpr size_t kChunkHeader = 8;
constexpr size_t kRiffHeader = 12;
constexpr size_t kFmtBytes = 16;
constexpr int kMaxChunks = 64;
constexpr size_t kReadBlock = 65536;

uint32_t ReadLe(const uint8_t* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

bool ReadAt(int fd, uint64_t at, uint8_t* to, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, to + done, bytes - done, off_t(at + done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Where the samples of a PCM WAV of 8 bits lie (ReadPcmWavLayout leaves them to a decoder, and
// the native build reads them through libsndfile), or of 16 bits in a form that layout does not
// take (a block size other than the channels' samples).
struct PlainPcmLayout {
    uint64_t dataOffset = 0;
    uint64_t frames = 0;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
};

// Every read is bounded by the file. `pcm`, when given, tells whether the file is a PCM WAV of 8
// or 16 bits at all, whether its samples can be read or not.
std::optional<PlainPcmLayout> ReadPlainPcmWavLayout(int fd, uint64_t fileSize,
                                                    bool* pcm = nullptr) {
    uint8_t riff[kRiffHeader];
    if (fileSize < kRiffHeader || !ReadAt(fd, 0, riff, sizeof riff) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    PlainPcmLayout layout;
    bool haveFormat = false;
    uint64_t at = kRiffHeader;
    for (int chunk = 0; chunk < kMaxChunks && at + kChunkHeader <= fileSize; ++chunk) {
        uint8_t head[kChunkHeader];
        if (!ReadAt(fd, at, head, sizeof head))
            return std::nullopt;
        const uint64_t length = ReadLe(head + 4, 4);
        const uint64_t body = at + kChunkHeader;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            uint8_t fmt[kFmtBytes];
            if (length < kFmtBytes || !ReadAt(fd, body, fmt, sizeof fmt) ||
                ReadLe(fmt, 2) != kWavPcm)
                return std::nullopt;
            layout.bits = ReadLe(fmt + 14, 2);
            layout.channels = ReadLe(fmt + 2, 2);
            layout.rate = ReadLe(fmt + 4, 4);
            if (layout.channels == 0 || layout.channels > kMaxChannels || layout.rate < kMinRate ||
                layout.rate > kMaxRate || (layout.bits != 8 && layout.bits != 16))
                return std::nullopt;
            haveFormat = true;
            if (pcm)
                *pcm = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // A size of 0 (a writer that never went back to fill it in) is refused, as the
            // native build's libsndfile refuses it: no frames.
            if (!haveFormat || length == 0 || body > fileSize)
                return std::nullopt;
            const uint64_t held = fileSize - body;
            layout.dataOffset = body;
            layout.frames = (length > held ? held : length) / (layout.channels * (layout.bits / 8));
            if (layout.frames == 0)
                return std::nullopt;
            return layout;
        }
        at = body + length + (length & 1); // chunks are padded to even sizes
    }
    return std::nullopt;
}

} // namespace

int ReadPcmWav(int fd, uint64_t fileSize, PcmSound& sound) {
    std::optional<PlainPcmLayout> layout;
    bool inPlace = false;
    if (const std::optional<PcmWavLayout> wide = detail::ReadPcmWavLayout(fd, fileSize)) {
        layout = PlainPcmLayout{wide->dataOffset, wide->frames, wide->rate, wide->channels, 16};
        inPlace = true;
    } else {
        layout = ReadPlainPcmWavLayout(fd, fileSize);
    }
    if (!layout)
        return BASS_ERROR_FILEFORM;
    if (layout->frames > SIZE_MAX / 4 / layout->channels)
        return BASS_ERROR_MEM;
    const size_t samples = size_t(layout->frames) * layout->channels;
    std::unique_ptr<SampleStorage> storage = SampleStorage::Allocate(samples);
    if (!storage)
        return BASS_ERROR_MEM;
    int16_t* to = storage->Data();
    const size_t sampleBytes = layout->bits / 8;
    if (inPlace) {
        if (samples > 0 &&
            !ReadAt(fd, layout->dataOffset, reinterpret_cast<uint8_t*>(to), 2 * samples))
            return BASS_ERROR_FILEOPEN;
    } else {
        uint8_t block[kReadBlock];
        const size_t perBlock = sizeof block / sampleBytes;
        for (size_t at = 0; at < samples;) {
            const size_t n = std::min(perBlock, samples - at);
            if (!ReadAt(fd, layout->dataOffset + at * sampleBytes, block, n * sampleBytes))
                return BASS_ERROR_FILEOPEN;
            for (size_t i = 0; i < n; ++i)
                to[at + i] = sampleBytes == 2 ? int16_t(ReadLe(block + 2 * i, 2))
                                              : int16_t((int(block[i]) - 128) << 8);
            at += n;
        }
    }
    sound.storage = std::move(storage);
    sound.rate = layout->rate;
    sound.channels = layout->channels;
    sound.originalBits = layout->bits;
    sound.containerType = BASS_CTYPE_STREAM_WAV;
    return BASS_OK;
}

bool DeclaresPcmWav(int fd, uint64_t fileSize) {
    bool pcm = false;
    return ReadPlainPcmWavLayout(fd, fileSize, &pcm) || pcm;
}

} // namespace audio::detail
