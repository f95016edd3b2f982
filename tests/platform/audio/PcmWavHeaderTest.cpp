// The header our WAV writers put before 16-bit PCM: what libsndfile writes for the same sound,
// and past the sizes its fields hold, the most they hold.

#include "platform/audio/WavLayout.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A file in memory, for libsndfile to write into.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t at = 0;

    // libsndfile passes back, as `self`, the last argument of sf_open_virtual, so that must be a
    // MemoryFile.
    static MemoryFile& Of(void* self) { return *static_cast<MemoryFile*>(self); }
    static sf_count_t Length(void* self) { return sf_count_t(Of(self).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
        MemoryFile& f = Of(self);
        // The position may end up past the last byte; the next Write grows the buffer to reach it.
        f.at = offset + (whence == SEEK_CUR ? f.at : whence == SEEK_END ? Length(self) : 0);
        return f.at;
    }
    static sf_count_t Read(void*, sf_count_t, void*) { return 0; }
    static sf_count_t Write(const void* from, sf_count_t count, void* self) {
        MemoryFile& f = Of(self);
        // Grows, never shrinks: libsndfile goes back to the start to rewrite the header, and
        // resizing to `at + count` alone would then cut off the samples behind it.
        f.bytes.resize(std::max(f.bytes.size(), size_t(f.at + count)));
        std::memcpy(f.bytes.data() + f.at, from, size_t(count));
        f.at += count;
        return count;
    }
    static sf_count_t Tell(void* self) { return Of(self).at; }
};

std::vector<uint8_t> LibsndfileHeader(uint32_t rate, uint16_t channels, size_t frames) {
    MemoryFile file;
    SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                     &MemoryFile::Tell};
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    // No header equals an empty vector, so a failed open fails the comparison.
    if (sound == nullptr)
        return {};
    const std::vector<int16_t> samples(frames * channels, 1);
    sf_writef_short(sound, samples.data(), sf_count_t(frames));
    // Closing puts the final sizes into the header, so the bytes are taken only afterwards.
    sf_close(sound);
    // The samples are dropped; the minimum keeps a short file short instead of padding it with
    // zeros.
    file.bytes.resize(std::min(file.bytes.size(), audio::kPcmWavHeaderBytes));
    return file.bytes;
}

TEST(PcmWavHeaderTest, IsWhatLibsndfileWritesForTheSameSound) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        size_t frames;
    };
    // 70001 stereo frames are 280004 bytes, a size that needs more than two bytes of its field.
    const Case cases[] = {{44100, 2, 0}, {44100, 2, 1}, {48000, 2, 70001},
                          {22050, 1, 3}, {8000, 1, 0},  {96000, 6, 17}};
    for (const Case& c : cases) {
        const auto ours = audio::PcmWavHeader(c.rate, c.channels, c.frames);
        EXPECT_EQ(std::vector<uint8_t>(ours.begin(), ours.end()),
                  LibsndfileHeader(c.rate, c.channels, c.frames))
            << c.channels << " channels at " << c.rate << ", " << c.frames << " frames";
    }
}

uint32_t Le32At(const std::array<uint8_t, audio::kPcmWavHeaderBytes>& h, size_t at) {
    // Widened before shifting: a byte of 0x80 or more, promoted to int, would reach the sign bit
    // at 24.
    return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 |
           uint32_t(h[at + 3]) << 24;
}

TEST(PcmWavHeaderTest, SizesPastTheFieldsAreTheMostTheyHold) {
    struct Case {
        uint64_t frames;
        uint32_t data;
    };
    // 1073741812 frames, or 4294967248 bytes; one frame more is 4294967252, one byte past the
    // 4294967251 allowed.
    const uint64_t fits = (0xFFFFFFFFull - 44) / 4;
    // 2^32 frames are 2^34 bytes, whose low 32 bits are zero, so a size that wrapped would show as
    // 0.
    const Case cases[] = {{fits, uint32_t(fits * 4)},
                          {fits + 1, 0xFFFFFFFFu - 44},
                          {uint64_t(1) << 32, 0xFFFFFFFFu - 44},
                          {uint64_t(1) << 40, 0xFFFFFFFFu - 44}};
    for (const Case& c : cases) {
        const auto header = audio::PcmWavHeader(44100, 2, c.frames);
        EXPECT_EQ(Le32At(header, 40), c.data) << c.frames << " frames";
        // The RIFF size also counts the 36 header bytes between its own field and the samples; at
        // the limit it is 4294967287, which still fits.
        EXPECT_EQ(Le32At(header, 4), c.data + 36) << c.frames << " frames";
    }
}

} // namespace
