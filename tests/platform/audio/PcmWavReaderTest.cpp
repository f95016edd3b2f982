// The reader the page and Windows take WAVs with, where no libsndfile exists: built here over
// the native sample storage, so its faults show under the sanitizers too.

#include "platform/audio/PcmWavDecoder.h"
#include "platform/audio/bass.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += char((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Chunk(const std::string& id, const std::string& body, uint32_t declared) {
    std::string s = id + Le(declared, 4) + body;
    if (body.size() % 2)
        s += '\0';
    return s;
}

std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t block) {
    return Chunk("fmt ",
                 Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * block, 4) + Le(block, 2) +
                     Le(bits, 2),
                 16);
}

std::string Riff(const std::string& chunks) {
    return "RIFF" + Le(uint32_t(4 + chunks.size()), 4) + "WAVE" + chunks;
}

std::string Samples16(const std::vector<int16_t>& values) {
    std::string s;
    for (int16_t v : values)
        s += Le(uint16_t(v), 2);
    return s;
}

struct Opened {
    int fd = -1;
    uint64_t size = 0;
    ~Opened() {
        if (fd >= 0)
            ::close(fd);
    }
};

class PcmWavReaderTest : public ::testing::Test {
protected:
    void Open(const std::string& bytes, Opened& to) {
        const std::string path = dir_.File("sound.wav");
        testsupport::WriteFile(path, bytes);
        to.fd = ::open(path.c_str(), O_RDONLY);
        to.size = bytes.size();
        ASSERT_GE(to.fd, 0);
    }
    testsupport::TempDir dir_;
};

struct ReadCase {
    const char* name;
    std::string file;
    uint32_t channels;
    uint32_t rate;
    uint32_t bits;
    std::vector<int16_t> expected;
};

TEST_F(PcmWavReaderTest, SamplesAreTheFilesOwnValues) {
    const std::vector<int16_t> stereo = {0, -1, 32767, -32768, 1234, -4321};
    const std::vector<ReadCase> cases = {
        {"16-bit stereo", Riff(Fmt(1, 2, 44100, 16, 4) + Chunk("data", Samples16(stereo), 12)), 2,
         44100, 16, stereo},
        // (v - 128) << 8, as the native build reads 8 bits.
        {"8-bit mono",
         Riff(Fmt(1, 1, 8000, 8, 1) + Chunk("data", std::string("\x00\x80\xff\x7f", 4), 4)),
         1,
         8000,
         8,
         {-32768, 0, 32512, -256}},
        // A block size that is not the channels' samples leaves the in-place path.
        {"16-bit, odd block size",
         Riff(Fmt(1, 2, 22050, 16, 6) + Chunk("data", Samples16(stereo), 12)), 2, 22050, 16,
         stereo},
        // A chunk of odd length before the format is padded to an even one.
        {"padded chunk first",
         Riff(Chunk("LIST", "abc", 3) + Fmt(1, 1, 48000, 16, 2) +
              Chunk("data", Samples16({7, -7}), 4)),
         1,
         48000,
         16,
         {7, -7}},
        // A header that claims more than the file holds: what it holds.
        {"data cut short",
         Riff(Fmt(1, 1, 8000, 16, 2) + Chunk("data", Samples16({5, 6, 7}), 1000)),
         1,
         8000,
         16,
         {5, 6, 7}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened file;
        Open(c.file, file);
        audio::detail::PcmSound sound;
        ASSERT_EQ(audio::detail::ReadPcmWav(file.fd, file.size, sound), BASS_OK);
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.rate, c.rate);
        EXPECT_EQ(sound.originalBits, c.bits);
        EXPECT_EQ(sound.containerType, uint32_t(BASS_CTYPE_STREAM_WAV));
        ASSERT_EQ(sound.storage->Count(), c.expected.size());
        EXPECT_EQ(std::vector<int16_t>(sound.Samples(), sound.Samples() + c.expected.size()),
                  c.expected);
    }
}

// More samples than one read block holds, each changed on the way.
TEST_F(PcmWavReaderTest, EightBitsAcrossReadBlocks) {
    std::string data;
    std::vector<int16_t> expected;
    for (int i = 0; i < 150001; ++i) {
        const uint8_t v = uint8_t(i * 7 + i / 251);
        data += char(v);
        expected.push_back(int16_t((int(v) - 128) << 8));
    }
    Opened file;
    Open(Riff(Fmt(1, 1, 8000, 8, 1) + Chunk("data", data, uint32_t(data.size()))), file);
    audio::detail::PcmSound sound;
    ASSERT_EQ(audio::detail::ReadPcmWav(file.fd, file.size, sound), BASS_OK);
    ASSERT_EQ(sound.storage->Count(), expected.size());
    EXPECT_EQ(std::vector<int16_t>(sound.Samples(), sound.Samples() + expected.size()), expected);
}

struct RefusedCase {
    const char* name;
    std::string file;
    bool declaresPcm; // a PCM WAV of 8 or 16 bits, though its samples cannot be read
};

TEST_F(PcmWavReaderTest, RefusesWhatItCannotRead) {
    const std::string two = Samples16({1, 2});
    const std::vector<RefusedCase> cases = {
        {"not a RIFF file", "ID3\x03" + std::string(40, '\0'), false},
        {"float samples", Riff(Fmt(3, 1, 8000, 32, 4) + Chunk("data", "abcd", 4)), false},
        {"24 bits", Riff(Fmt(1, 1, 8000, 24, 3) + Chunk("data", "abc", 3)), false},
        {"no channels", Riff(Fmt(1, 0, 8000, 16, 2) + Chunk("data", two, 4)), false},
        {"rate below 1000", Riff(Fmt(1, 1, 999, 16, 2) + Chunk("data", two, 4)), false},
        {"data before its format", Riff(Chunk("data", two, 4) + Fmt(1, 1, 8000, 16, 2)), false},
        // libsndfile refuses a size never filled in, so the native build does too.
        {"data size 0", Riff(Fmt(1, 1, 8000, 16, 2) + Chunk("data", two, 0)), true},
        {"no whole frame", Riff(Fmt(1, 2, 8000, 16, 4) + Chunk("data", "ab", 2)), true},
        {"no data chunk", Riff(Fmt(1, 1, 8000, 16, 2)), true},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened file;
        Open(c.file, file);
        audio::detail::PcmSound sound;
        EXPECT_EQ(audio::detail::ReadPcmWav(file.fd, file.size, sound), BASS_ERROR_FILEFORM);
        EXPECT_EQ(sound.storage, nullptr);
        EXPECT_EQ(audio::detail::DeclaresPcmWav(file.fd, file.size), c.declaresPcm);
    }
}

} // namespace
