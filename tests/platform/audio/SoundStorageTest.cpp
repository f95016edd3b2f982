// Where a stream's samples come from: a WAV already in the engine's layout is mapped (long ones
// too, and only as far as the file really goes), other files are decoded into a buffer of their
// final size; a file truncated under its mapping reads as silence from the cut on.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/SoundSharing.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <mpg123.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace audiotest {
namespace {

using testsupport::TimeCode;
using testsupport::WavEncoding;
using testsupport::WavFormat;

void PutLe32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// A WAV whose header claims `claimedFrames` and whose file holds `heldFrames`: zeros (a hole,
// so the file costs no disk) and then `tail`, which ends the held frames.
void WriteLongWav(const std::string& path, const WavFormat& format, uint64_t claimedFrames,
                  uint64_t heldFrames, const std::vector<int16_t>& tail) {
    const std::string withTail = testsupport::WavBytes(format, tail);
    const size_t data = withTail.find("data") + 8;
    const size_t frameBytes = (withTail.size() - data) / (tail.size() / format.channels);
    std::string header = withTail.substr(0, data);
    PutLe32(header, data - 4, uint32_t(claimedFrames * frameBytes));
    PutLe32(header, 4, uint32_t(data - 8 + claimedFrames * frameBytes));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, header.data(), header.size()), ssize_t(header.size()));
    const uint64_t end = data + heldFrames * frameBytes;
    ASSERT_EQ(ftruncate(fd, off_t(end)), 0);
    const std::string tailBytes = withTail.substr(data);
    ASSERT_EQ(pwrite(fd, tailBytes.data(), tailBytes.size(), off_t(end - tailBytes.size())),
              ssize_t(tailBytes.size()));
    close(fd);
}

class SoundStorage : public OfflineAudio {
protected:
    HSTREAM OpenDecode(const std::string& path) {
        return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    }
    // The frames from `frame` on, as the stream delivers them.
    static std::vector<int16_t> ReadFrom(HSTREAM s, uint64_t frame, size_t frames, int channels) {
        std::vector<int16_t> out(frames * size_t(channels));
        EXPECT_TRUE(BASS_ChannelSetPosition(s, frame * 2 * uint64_t(channels)));
        const DWORD n = BASS_ChannelGetData(s, out.data(), DWORD(out.size() * 2));
        out.resize(n == DWORD(-1) ? 0 : n / 2);
        return out;
    }
};

struct LongCase {
    const char* name;
    WavEncoding encoding;
    bool mapped;
};

// Past 2^26 samples: the 16-bit file is mapped, the 24-bit one decoded into a buffer sized once
// from its header, which the file's size confirms; neither grows a buffer.
TEST_F(SoundStorage, WavsLongerThanTwoToTheTwentySixSamplesLoadOnTheFastPath) {
    constexpr uint64_t kFrames = (uint64_t(1) << 25) + 1000; // stereo: past 2^26 samples
    const std::vector<int16_t> tail = TimeCode(1000, 2);
    for (const LongCase& c : {LongCase{"pcm16", WavEncoding::Pcm16, true},
                              LongCase{"pcm24", WavEncoding::Pcm24, false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(std::string("long-") + c.name + ".wav");
        WriteLongWav(path, {kRate, 2, c.encoding, false}, kFrames, kFrames, tail);
        const audio::SoundStatistics before = audio::GetSoundStatistics();
        const HSTREAM s = OpenDecode(path);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        const audio::SoundStatistics after = audio::GetSoundStatistics();
        EXPECT_EQ(after.mappedLoads - before.mappedLoads, c.mapped ? 1u : 0u);
        EXPECT_EQ(after.decodedLoads - before.decodedLoads, c.mapped ? 0u : 1u);
        EXPECT_EQ(after.grownBuffers, before.grownBuffers);
        EXPECT_EQ(BASS_StreamGetLength(s), kFrames * 4);
        EXPECT_EQ(ReadFrom(s, kFrames - 1000, 1000, 2),
                  testsupport::AfterEncoding(c.encoding, tail));
        EXPECT_EQ(ReadFrom(s, 12345, 4, 2), std::vector<int16_t>(8, 0));
        BASS_StreamFree(s);
        EXPECT_EQ(audio::GetSoundStatistics().liveSounds, before.liveSounds);
    }
}

// The Info tag (or, without one, a scan) gives an MP3's exact length: its buffer gets that size
// once and never grows.
TEST_F(SoundStorage, AnMp3DecodesIntoABufferOfItsExactLength) {
    constexpr int64_t kFrames = 44100 * 2 + 77;
    const std::string wav = WriteSound(testsupport::Sine(kFrames, 2, kRate, 330.0, 9000.0), 2);
    const std::string mp3 = dir_.File("tone.mp3");
    ASSERT_EQ(std::system(("lame --quiet " + wav + " " + mp3).c_str()), 0);
    const audio::SoundStatistics before = audio::GetSoundStatistics();
    const HSTREAM s = OpenDecode(mp3);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    const audio::SoundStatistics after = audio::GetSoundStatistics();
    EXPECT_EQ(BASS_StreamGetLength(s), QWORD(kFrames) * 4);
    EXPECT_EQ(after.liveSampleBytes - before.liveSampleBytes, QWORD(kFrames) * 4);
    EXPECT_EQ(after.decodedLoads - before.decodedLoads, 1u);
    EXPECT_EQ(after.grownBuffers, before.grownBuffers);
    BASS_StreamFree(s);
}

// What libmpg123 decodes from `path` after a full scan of its frames: the reference.
std::vector<int16_t> ScannedDecoding(const std::string& path) {
    EXPECT_EQ(mpg123_init(), MPG123_OK);
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    mpg123_format2(mh, 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::vector<int16_t> all;
    if (mpg123_open(mh, path.c_str()) == MPG123_OK && mpg123_scan(mh) == MPG123_OK) {
        std::vector<int16_t> block(1 << 15);
        for (;;) {
            size_t done = 0;
            const int result = mpg123_read(mh, block.data(), block.size() * 2, &done);
            all.insert(all.end(), block.begin(), block.begin() + ptrdiff_t(done / 2));
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return all;
}

struct Mp3Case {
    const char* name;
    const char* lame; // options
    int channels;
    uint32_t rate;
    bool concatenated; // a second encoding follows the first: its tag counts too few frames
    bool cut;          // its second half cut off: its tag counts too many frames
};

// The decoding takes its length from the Info tag where the file bears it out, and otherwise
// from a scan: either way every sample is what decoding after a full scan gives.
TEST_F(SoundStorage, AnMp3DecodesAsAfterAScanWhetherItsTagHoldsOrNot) {
    const Mp3Case cases[] = {
        {"tagged, constant rate", "", 2, kRate, false, false},
        {"tagged, variable rate, mono 22050 Hz", "-V 5", 1, 22050, false, false},
        {"no tag", "-t", 2, kRate, false, false},
        {"two encodings end to end", "", 2, kRate, true, false},
        {"cut short", "", 2, kRate, false, true},
    };
    int n = 0;
    for (const Mp3Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t frames = int64_t(c.rate) * 3 / 2;
        const std::string wav =
            WriteSound(testsupport::Sine(frames, c.channels, c.rate, 330.0 + 50 * n, 9000.0),
                       c.channels, c.rate);
        const std::string mp3 = dir_.File("case" + std::to_string(n++) + ".mp3");
        const std::string encode = std::string("lame --quiet ") + c.lame + " " + wav + " ";
        ASSERT_EQ(std::system((encode + mp3).c_str()), 0);
        if (c.concatenated) {
            ASSERT_EQ(std::system((encode + mp3 + ".second").c_str()), 0);
            testsupport::WriteFile(mp3, testsupport::ReadFile(mp3) +
                                            testsupport::ReadFile(mp3 + ".second"));
        }
        if (c.cut) {
            const std::string whole = testsupport::ReadFile(mp3);
            testsupport::WriteFile(mp3, whole.substr(0, whole.size() / 2));
        }

        const std::vector<int16_t> reference = ScannedDecoding(mp3);
        ASSERT_FALSE(reference.empty());
        const HSTREAM s = OpenDecode(mp3);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_StreamGetLength(s), reference.size() * 2);
        EXPECT_TRUE(ReadAll(s, 20000) == reference);
        BASS_StreamFree(s);
    }
}

// A header that claims four times what the file holds: the stream holds what is there, and
// the buffer is not sized from the claim.
TEST_F(SoundStorage, AHeaderThatClaimsMoreThanTheFileHoldsLoadsOnlyWhatIsThere) {
    constexpr uint64_t kHeld = 300000;
    const std::vector<int16_t> tail = TimeCode(500, 2);
    for (const LongCase& c : {LongCase{"pcm16", WavEncoding::Pcm16, true},
                              LongCase{"pcm24", WavEncoding::Pcm24, false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(std::string("lying-") + c.name + ".wav");
        WriteLongWav(path, {kRate, 2, c.encoding, false}, 4 * kHeld, kHeld, tail);
        const audio::SoundStatistics before = audio::GetSoundStatistics();
        const HSTREAM s = OpenDecode(path);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_StreamGetLength(s), kHeld * 4);
        EXPECT_EQ(ReadFrom(s, kHeld - 500, 500, 2), testsupport::AfterEncoding(c.encoding, tail));
        const audio::SoundStatistics after = audio::GetSoundStatistics();
        EXPECT_EQ(after.liveSampleBytes - before.liveSampleBytes, kHeld * 4);
        BASS_StreamFree(s);
    }
}

// libsndfile's reading is the reference: every prefix of a WAV with chunks around its data,
// mapped or decoded, gives what libsndfile reads from it.
TEST_F(SoundStorage, AMappedWavHoldsWhatTheDecoderReadsAtEveryLength) {
    const std::vector<int16_t> samples = TimeCode(300, 2);
    std::string bytes = testsupport::WavBytes({}, samples);
    const size_t data = bytes.find("data");
    // A LIST chunk of odd size (so padded) before the data, and one after it.
    const std::string list = std::string("LIST\x05\x00\x00\x00", 8) + "INFOx" + '\0';
    bytes.insert(data, list);
    bytes += std::string("LIST\x04\x00\x00\x00INFO", 12);
    PutLe32(bytes, 4, uint32_t(bytes.size() - 8));
    const std::string path = dir_.File("chunks.wav");
    uint64_t mapped = 0;
    for (size_t n = 0; n <= bytes.size(); ++n) {
        testsupport::WriteFile(path, bytes.substr(0, n));
        SF_INFO info{};
        SNDFILE* reference = sf_open(path.c_str(), SFM_READ, &info);
        std::vector<int16_t> expected;
        if (reference != nullptr) {
            expected.resize(size_t(info.frames * info.channels));
            expected.resize(size_t(sf_readf_short(reference, expected.data(), info.frames) * 2));
            sf_close(reference);
        }
        const uint64_t mappedBefore = audio::GetSoundStatistics().mappedLoads;
        const HSTREAM s = OpenDecode(path);
        mapped += audio::GetSoundStatistics().mappedLoads - mappedBefore;
        const std::vector<int16_t> got = s ? ReadAll(s, 20000) : std::vector<int16_t>{};
        ASSERT_EQ(got, expected) << "length " << n;
        BASS_StreamFree(s);
    }
    EXPECT_GT(mapped, samples.size() / 2) << "most prefixes were mapped";
}

struct CutCase {
    const char* name;
    bool decode; // read through BASS_ChannelGetData, else mixed by the offline device
};

// The file loses all but its first 1000 frames while a stream maps it: what was cut off reads
// as silence, and nothing crashes.
TEST_F(SoundStorage, AFileTruncatedUnderItsMappingReadsAsSilenceFromTheCut) {
    constexpr int64_t kFrames = 200000;
    constexpr int64_t kKept = 1000;
    const std::vector<int16_t> source = TimeCode(kFrames, 2);
    for (const CutCase& c : {CutCase{"decoding stream", true}, CutCase{"mixer", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(std::string("cut-") + c.name + ".wav");
        testsupport::WriteWav(path, {}, source);
        const uint64_t mappedBefore = audio::GetSoundStatistics().mappedLoads;
        const HSTREAM s =
            BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, c.decode ? BASS_STREAM_DECODE : 0);
        ASSERT_NE(s, 0u);
        ASSERT_EQ(audio::GetSoundStatistics().mappedLoads, mappedBefore + 1);
        ASSERT_EQ(truncate(path.c_str(), 44 + kKept * 4), 0);
        std::vector<int16_t> heard;
        if (c.decode) {
            heard = ReadAll(s, 20000);
        } else {
            BASS_ChannelPlay(s, FALSE);
            heard = Render(size_t(kFrames));
        }
        ASSERT_EQ(heard.size(), source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + 2 * kKept, heard.begin()));
        EXPECT_EQ(std::count(heard.begin() + 2 * kKept, heard.end(), 0), 2 * (kFrames - kKept));
        BASS_StreamFree(s);
    }
}

} // namespace
} // namespace audiotest
