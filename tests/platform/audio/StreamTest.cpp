// Streams: decoding every supported file kind, decoding streams, positions and conversions,
// and the refusal of bad input and bad handles.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace audiotest {
namespace {

using testsupport::TimeCode;
using testsupport::WavEncoding;

// Most tests here write a sound of known samples into the fixture's directory, open it as a stream
// and check what comes back against those samples, with lengths and positions counted in bytes of
// 16-bit frames: 2 bytes per channel, so 4 for a stereo frame. The fixture has the library
// initialised before a test body runs, while the last test stands outside it because it checks the
// calls made before BASS_Init. A stream handle of 0 means the open was refused, and the reason
// must be read from BASS_ErrorGetCode before another call replaces it.
class Streams : public OfflineAudio {
protected:
    // With BASS_STREAM_DECODE the caller pulls the samples itself through BASS_ChannelGetData, so
    // a test reads at its own pace and no output takes part.
    HSTREAM OpenDecode(const std::string& path) {
        return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    }
    // Runs a shell command of the test's own tools (sox, lame, mpg123).
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
};

struct WavCase {
    const char* name;
    WavEncoding encoding;
    bool extensible;
    uint16_t channels;
    uint32_t rate;
    // The sample width expected in origres. It is that of the file, not of the decoded samples,
    // which are 16-bit in every case; float counts as 32.
    DWORD originalBits;
};

TEST_F(Streams, WavVariantsDecodeToTheirSixteenBitSamples) {
    const WavCase cases[] = {
        {"pcm8 mono", WavEncoding::Pcm8, false, 1, 22050, 8},
        {"pcm16 stereo", WavEncoding::Pcm16, false, 2, 44100, 16},
        {"pcm24 stereo", WavEncoding::Pcm24, false, 2, 48000, 24},
        {"pcm32 stereo", WavEncoding::Pcm32, false, 2, 44100, 32},
        {"float stereo", WavEncoding::Float32, false, 2, 44100, 32},
        {"extensible pcm16", WavEncoding::Pcm16, true, 2, 44100, 16},
        {"extensible pcm24 mono", WavEncoding::Pcm24, true, 1, 96000, 24},
        {"extensible float", WavEncoding::Float32, true, 2, 32000, 32},
    };
    constexpr int64_t kFrames = 40000; // past 32768, so channel 1 counts too
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> source = TimeCode(kFrames, c.channels);
        const std::string path = dir_.File(std::string(c.name) + ".wav");
        testsupport::WriteWav(path, {c.rate, c.channels, c.encoding, c.extensible}, source);
        const HSTREAM s = OpenDecode(path);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(s, &info));
        EXPECT_EQ(info.freq, c.rate);
        EXPECT_EQ(info.chans, c.channels);
        // Compared as a whole, so a stray extra flag fails too.
        EXPECT_EQ(info.flags, DWORD(BASS_STREAM_DECODE));
        EXPECT_EQ(info.origres, c.originalBits);
        // The length is that of the decoded samples, whatever width the file stores: 40000 frames
        // make 80000 bytes in mono and 160000 in stereo, also for the 24-bit and 32-bit files.
        EXPECT_EQ(BASS_StreamGetLength(s), QWORD(kFrames) * 2 * c.channels);
        // Eight bits cannot hold a 16-bit sample, so the expectation goes through the same
        // encoding instead of being the source itself.
        EXPECT_EQ(ReadAll(s, 20000), testsupport::AfterEncoding(c.encoding, source));
        EXPECT_TRUE(BASS_StreamFree(s));
    }
}

TEST_F(Streams, FlacAndAiffDecodeExactlyAndOggToItsLength) {
    constexpr int64_t kFrames = 30000;
    const std::vector<int16_t> source = TimeCode(kFrames, 2);
    const std::string wav = WriteSound(source, 2);
    struct Case {
        const char* extension;
        DWORD ctype;
        bool lossless;
    };
    // FLAC and AIFF keep each sample, so they must equal the source. Vorbis is lossy: only its
    // type and its length can be held to the source.
    for (const Case& c :
         {Case{"flac", BASS_CTYPE_STREAM_FLAC, true}, Case{"aiff", BASS_CTYPE_STREAM_AIFF, true},
          Case{"ogg", BASS_CTYPE_STREAM_OGG, false}}) {
        SCOPED_TRACE(c.extension);
        const std::string path = dir_.File(std::string("converted.") + c.extension);
        // sox picks the output format from the file's extension, so the extension in each case
        // also selects the encoder.
        ASSERT_TRUE(Run("sox -q " + wav + " " + path));
        const HSTREAM s = OpenDecode(path);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(s, &info));
        EXPECT_EQ(info.ctype, c.ctype);
        EXPECT_EQ(BASS_StreamGetLength(s), QWORD(kFrames) * 4);
        const std::vector<int16_t> decoded = ReadAll(s, 20000);
        EXPECT_EQ(decoded.size(), source.size());
        if (c.lossless) {
            EXPECT_EQ(decoded, source);
        }
        BASS_StreamFree(s);
    }
}

// An MP3 made by the encoder from a known number of frames: the gapless decode has exactly that
// many, equals the reference decoder's output, and any seek lands on the same samples.
TEST_F(Streams, Mp3IsGaplessExactAndSeeksMatchTheFullDecode) {
    // That is 132423 frames, which is not a multiple of the 1152 samples in an MP3 frame (114 of
    // them leave 1095 over). A decode that kept the encoder's padding could therefore not have the
    // right length by chance.
    constexpr int64_t kFrames = 44100 * 3 + 123;
    const std::string wav =
        WriteSound(testsupport::Sine(kFrames, 2, kRate, 441.0, 12000.0), 2, kRate);
    const std::string mp3 = dir_.File("tone.mp3");
    const std::string reference = dir_.File("reference.wav");
    ASSERT_TRUE(Run("lame --quiet -b 192 " + wav + " " + mp3));
    ASSERT_TRUE(Run("mpg123 -q -w " + reference + " " + mp3));

    const HSTREAM s = OpenDecode(mp3);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(s, &info));
    EXPECT_EQ(info.freq, kRate);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, DWORD(BASS_CTYPE_STREAM_MP3));
    EXPECT_EQ(BASS_StreamGetLength(s), QWORD(kFrames) * 4);
    const std::vector<int16_t> full = ReadAll(s, 20000);
    ASSERT_EQ(full.size(), size_t(kFrames) * 2);

    // The reference is a plain WAV read through the same stream calls, so a difference here comes
    // from the MP3 decoding.
    const HSTREAM ref = OpenDecode(reference);
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(ReadAll(ref, 1 << 16), full);

    // A fixed seed makes a failing seek come back on the next run.
    std::mt19937 random(7);
    // Both bounds are included. Stopping at the last frame leaves at least one frame to read after
    // each seek.
    std::uniform_int_distribution<int64_t> at(0, kFrames - 1);
    for (int i = 0; i < 50; ++i) {
        const int64_t frame = at(random);
        ASSERT_TRUE(BASS_ChannelSetPosition(s, QWORD(frame) * 4));
        EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(frame) * 4);
        int16_t got[2 * 64];
        const DWORD n = BASS_ChannelGetData(s, got, sizeof got);
        const size_t samples = n / 2;
        // The buffer takes 64 stereo frames, or 128 samples, but a seek near the end gives a short
        // read: from 10 frames before the end it is 20 samples. A failed read, DWORD(-1), does not
        // match either.
        ASSERT_EQ(samples, std::min<size_t>(128, size_t(kFrames - frame) * 2));
        for (size_t k = 0; k < samples; ++k)
            ASSERT_EQ(got[k], full[size_t(frame) * 2 + k]) << "seek to " << frame;
    }
}

TEST_F(Streams, DecodeChunksOfAnySizeJoinToTheWholeAndThenEnd) {
    constexpr int64_t kFrames = 50001;
    const std::vector<int16_t> source = TimeCode(kFrames, 2);
    const std::string path = WriteSound(source, 2);
    // The sizes are a plain one, a single frame, one that is not a whole number of frames, and one
    // larger than the sound's 200004 bytes, which takes it all in one read.
    for (DWORD chunk : {DWORD(20000), DWORD(4), DWORD(20003), DWORD(1 << 20)}) {
        SCOPED_TRACE(chunk);
        const HSTREAM s = OpenDecode(path);
        ASSERT_NE(s, 0u);
        std::vector<int16_t> joined;
        std::vector<char> buffer(chunk);
        // The stream must stop being active as its last frame is read, not one read later: an
        // extra pass would get DWORD(-1) and fail. With chunks of 20000 bytes there are ten full
        // reads and then one of 4 bytes.
        while (BASS_ChannelIsActive(s)) {
            const DWORD n = BASS_ChannelGetData(s, buffer.data(), chunk);
            ASSERT_NE(n, DWORD(-1));
            ASSERT_EQ(n % 4, 0u) << "whole frames only";
            // A chunk is rounded down to whole frames, so 20003 bytes ask for 20000, and the last
            // read is cut to what remains. The joined samples count 2 bytes each.
            ASSERT_EQ(n, std::min<QWORD>(chunk / 4 * 4, QWORD(kFrames) * 4 - joined.size() * 2));
            const size_t at = joined.size();
            joined.resize(at + n / 2);
            std::memcpy(joined.data() + at, buffer.data(), n);
        }
        EXPECT_EQ(joined, source);
        EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(kFrames) * 4);
        // Reading at the end is an error, not an empty success, and the position stays at the full
        // length.
        EXPECT_EQ(BASS_ChannelGetData(s, buffer.data(), chunk), DWORD(-1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
        BASS_StreamFree(s);
    }
}

TEST_F(Streams, SecondsAndBytesConvertInTheChannelsFormat) {
    const HSTREAM stereo = Open(TimeCode(1000, 2), 2, 0, 44100);
    const HSTREAM mono = Open(TimeCode(1000, 1), 1, 0, 22050);
    // At 2^15 Hz a fraction of a frame is exact in single precision.
    const HSTREAM binary = Open(TimeCode(1000, 1), 1, 0, 32768);
    ASSERT_NE(stereo, 0u);
    ASSERT_NE(mono, 0u);
    ASSERT_NE(binary, 0u);
    struct Case {
        HSTREAM stream;
        float seconds;
        QWORD bytes;
    };
    // Bytes per second follow from each stream's own format: 44100 stereo frames of 4 bytes make
    // 176400, and 22050 mono frames of 2 bytes make 44100. The streams hold only 1000 frames, so
    // these cases also show that the result is not clamped to the length.
    const Case cases[] = {
        {stereo, 1.0f, 176400},
        {stereo, 0.25f, 44100},
        {mono, 1.0f, 44100},
        {binary, 0.5f / 32768.0f, 2},  // half a frame rounds up
        {binary, 1.25f / 32768.0f, 2}, // a quarter rounds down
        {binary, 2.5f / 32768.0f, 6},  // halves round away from zero, not to even
        {binary, 0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(c.stream, c.seconds), c.bytes) << c.seconds;
    }
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(stereo, 176400), 1.0f);
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(mono, 44100), 1.0f);
    // QWORD(-1) marks failure, so a negative time must be refused and not converted.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stereo, -1.0f), QWORD(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);

    // A length in samples, passed as single-precision seconds, comes back exact.
    for (int64_t samples = 1; samples < 20000000; samples = samples * 3 + 1) {
        // Rounding to float shifts a value by at most one part in 2^24. The largest count tried is
        // 7174453, where that is about 0.43 of a sample: less than half, so rounding to the
        // nearest frame still recovers it.
        const auto seconds = float(double(samples) * (1.0 / 44100.0));
        ASSERT_EQ(BASS_ChannelSeconds2Bytes(stereo, seconds), QWORD(samples) * 4) << samples;
    }
}

TEST_F(Streams, PositionsRoundDownToTheFrameAndStopAtTheEnd) {
    const HSTREAM s = Open(TimeCode(1000, 2), 2, BASS_STREAM_DECODE);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(s), 0u);
    // Byte 403 lies inside frame 100, which starts at byte 400.
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 403));
    EXPECT_EQ(BASS_ChannelGetPosition(s), 400u);
    int16_t frame[2];
    ASSERT_EQ(BASS_ChannelGetData(s, frame, 4), 4u);
    // The two channels together encode the frame's number, so this proves that the samples come
    // from frame 100 and not just that the position says so.
    EXPECT_EQ(testsupport::TimeCodeFrame(frame[0], frame[1]), 100);

    // The sound is 4000 bytes long, so 4004 is one frame past its end. The position stays at 404,
    // where the 4-byte read above left it.
    EXPECT_FALSE(BASS_ChannelSetPosition(s, 4004));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
    EXPECT_EQ(BASS_ChannelGetPosition(s), 404u) << "a refused seek changes nothing";
    EXPECT_TRUE(BASS_ChannelSetPosition(s, 4000)) << "the end itself is a position";
    EXPECT_EQ(BASS_ChannelIsActive(s), 0u);
}

TEST_F(Streams, BadFilesAreRefusedWithTheirReason) {
    const std::string garbage = dir_.File("garbage.wav");
    testsupport::WriteFile(garbage, std::string(5000, 'x'));
    const std::string empty = dir_.File("empty.wav");
    // A well-formed WAV without a single frame. Its format is recognised, so it must fail with a
    // different error from the garbage.
    testsupport::WriteWav(empty, {}, {});
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{dir_.File("missing.wav"), BASS_ERROR_FILEOPEN},
                          Case{garbage, BASS_ERROR_FILEFORM}, Case{empty, BASS_ERROR_FORMAT}}) {
        EXPECT_EQ(BASS_StreamCreateFile(FALSE, c.path.c_str(), 0, 0, 0), 0u) << c.path;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.path;
    }
}

// A file that no decoder takes leaves its descriptor open to its owner, who closes it once: a
// second close could take the number from a file another thread has opened since.
TEST_F(Streams, ARefusedFileLeavesItsDescriptorToItsOwner) {
    const std::string garbage = dir_.File("garbage.mp3");
    testsupport::WriteFile(garbage, "not a sound at all");
    const std::string cut = dir_.File("cut.wav");
    // Thirty bytes end inside the format chunk, so the file starts like a WAV but never describes
    // its samples.
    testsupport::WriteFile(cut, testsupport::WavBytes({}, TimeCode(100, 2)).substr(0, 30));
    // The tag's header is ten bytes, with its size in the last four. The literal is split after
    // \x02 because the following "ab" would otherwise be read as more hex digits.
    const std::string tagged = dir_.File("tagged.mp3");
    // An ID3 tag of two bytes, then no MPEG frame: libmpg123 is asked first, then libsndfile.
    testsupport::WriteFile(tagged, std::string("ID3\x03") + std::string(5, '\0') + "\x02" +
                                       "ab, then nothing");
    for (const std::string& path : {garbage, cut, tagged}) {
        SCOPED_TRACE(path);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        audio::detail::PcmSound sound;
        EXPECT_NE(audio::detail::DecodeSoundFile(fd, sound), BASS_OK);
        // fcntl fails with -1 on a closed descriptor, so this catches a decoder that closed it on
        // its way out.
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the decoder closed it";
        EXPECT_EQ(close(fd), 0);
    }
}

// Every prefix of a small valid WAV and of a small MP3 opens or is refused, and what opens
// holds no more than the file did.
TEST_F(Streams, TruncatedFilesNeverCrashOrGrow) {
    const std::string wavBytes = testsupport::WavBytes({}, TimeCode(200, 2));
    const std::string wav = WriteSound(testsupport::Sine(4000, 1, kRate, 300.0, 8000.0), 1);
    const std::string mp3 = dir_.File("short.mp3");
    ASSERT_TRUE(Run("lame --quiet " + wav + " " + mp3));
    const std::string mp3Bytes = testsupport::ReadFile(mp3);
    for (const std::string* bytes : {&wavBytes, &mp3Bytes}) {
        const std::string path = dir_.File("cut.bin");
        // The WAV is cut at each byte and the MP3 at every seventh. Both start from an empty file
        // and stop short of the whole one.
        for (size_t n = 0; n < bytes->size(); n += (bytes == &wavBytes ? 1 : 7)) {
            testsupport::WriteFile(path, bytes->substr(0, n));
            const HSTREAM s = OpenDecode(path);
            if (s == 0)
                continue;
            // The factor leaves room for MP3, whose samples take more space than its file, while
            // still catching a length taken from a header that the cut file no longer bears out.
            EXPECT_LE(BASS_StreamGetLength(s), QWORD(n) * 64) << n;
            ReadAll(s, 20000);
            BASS_StreamFree(s);
        }
    }
}

TEST_F(Streams, FreedAndUnknownHandlesAreRefusedEverywhere) {
    const HSTREAM s = Open(TimeCode(100, 2), 2);
    ASSERT_NE(s, 0u);
    const HSYNC sync = BASS_ChannelSetSync(
        s, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 40, [](HSYNC, DWORD, DWORD, DWORD) {}, 0);
    ASSERT_NE(sync, 0u);
    EXPECT_FALSE(BASS_MusicFree(s)) << "no music objects";
    EXPECT_EQ(BASS_StreamGetLength(s), 400u) << "the stream survives BASS_MusicFree";
    ASSERT_TRUE(BASS_StreamFree(s));

    // Handles of another BASS_Init session are never given out again either.
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr));
    const HSTREAM fresh = Open(TimeCode(100, 2), 2);
    ASSERT_NE(fresh, 0u);
    // Streams and syncs draw their handles from one rising sequence that BASS_Free does not
    // restart. The sync was the last handle of the old session, so the new stream must lie above
    // it.
    EXPECT_GT(fresh, sync);

    // A freed stream, zero, a sync's number used as a channel, and a number not given out yet.
    for (DWORD h : {DWORD(s), DWORD(0), DWORD(sync), fresh + 1000}) {
        SCOPED_TRACE(h);
        int16_t buffer[8];
        BASS_CHANNELINFO info{};
        struct Call {
            const char* name;
            bool refused;
        };
        // The calls run in order while this array is filled, so the error code checked after the
        // loop is that of the last one, GetData.
        const Call calls[] = {
            {"StreamFree", !BASS_StreamFree(h)},
            {"StreamGetLength", BASS_StreamGetLength(h) == QWORD(-1)},
            {"ChannelGetInfo", !BASS_ChannelGetInfo(h, &info)},
            {"Bytes2Seconds", BASS_ChannelBytes2Seconds(h, 4) < 0},
            {"Seconds2Bytes", BASS_ChannelSeconds2Bytes(h, 1.0f) == QWORD(-1)},
            {"GetPosition", BASS_ChannelGetPosition(h) == QWORD(-1)},
            {"SetPosition", !BASS_ChannelSetPosition(h, 0)},
            {"SetSync", BASS_ChannelSetSync(
                            h, BASS_SYNC_POS, 0, [](HSYNC, DWORD, DWORD, DWORD) {}, 0) == 0},
            {"RemoveSync", !BASS_ChannelRemoveSync(h, sync)},
            {"IsActive", BASS_ChannelIsActive(h) == 0},
            {"Play", !BASS_ChannelPlay(h, FALSE)},
            {"Pause", !BASS_ChannelPause(h)},
            {"SetAttributes", !BASS_ChannelSetAttributes(h, -1, 100, -101)},
            {"SlideAttributes", !BASS_ChannelSlideAttributes(h, -1, 100, -101, 10)},
            {"SetFlags", !BASS_ChannelSetFlags(h, BASS_SAMPLE_LOOP)},
            {"GetData", BASS_ChannelGetData(h, buffer, sizeof buffer) == DWORD(-1)},
        };
        for (const Call& c : calls) {
            EXPECT_TRUE(c.refused) << c.name;
        }
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
    EXPECT_EQ(BASS_StreamGetLength(fresh), 400u) << "the new stream is untouched";
}

TEST(AudioLibrary, VersionInitAndFreeFollowTheContract) {
    EXPECT_EQ(BASS_GetVersion(), 0x00010002u);
    // Nothing is initialised yet, so BASS_Free and opening a stream both fail with
    // BASS_ERROR_INIT, even though the file is a good one.
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    testsupport::TempDir dir;
    const std::string path = dir.File("a.wav");
    testsupport::WriteWav(path, {}, TimeCode(10, 2));
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    // A refused device leaves the library uninitialised: the BASS_Init after it succeeds instead
    // of reporting BASS_ERROR_ALREADY.
    EXPECT_FALSE(BASS_Init(2, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

    // Device 0: decoding works, and nothing is heard.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_EQ(audio::OutputRate(), 0u);
    const HSTREAM d = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_EQ(ReadAll(d, 20000), TimeCode(10, 2));
    const HSTREAM p = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    // Playing succeeds on device 0, yet rendering gives no frames.
    EXPECT_TRUE(BASS_ChannelPlay(p, FALSE));
    int16_t out[8];
    EXPECT_EQ(audio::RenderOutput(out, 4), 0u);
    // A decoding stream belongs to whoever reads it, so it cannot be played as well.
    EXPECT_FALSE(BASS_ChannelPlay(d, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_StreamGetLength(p), QWORD(-1)) << "BASS_Free releases every stream";
}

} // namespace
} // namespace audiotest
