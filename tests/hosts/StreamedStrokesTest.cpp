// The recording's strokes as the beat-map drafting reads them: an MP3 decoded a part at a time
// gives exactly the strokes of its whole decoding, and a long one costs the drafting no more
// memory than a short one.

#include "hosts/orvex-host/StreamedStrokes.h"
#include "platform/audio/bass.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThekaRecording.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr DWORD kRate = 44100;

// Every sample of `path` as a decoding stream of the audio library gives it, whole.
std::vector<int16_t> WholeDecoding(const std::string& path, uint16_t& channels) {
    const bool owned = BASS_Init(0, kRate, 0, nullptr, nullptr) != 0;
    std::vector<int16_t> samples;
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    BASS_CHANNELINFO info{};
    if (stream != 0 && BASS_ChannelGetInfo(stream, &info)) {
        channels = uint16_t(info.chans);
        std::vector<int16_t> block(1 << 14);
        for (;;) {
            const DWORD got =
                BASS_ChannelGetData(stream, block.data(), DWORD(block.size() * sizeof(int16_t)));
            if (got == 0xFFFFFFFF || got == 0)
                break;
            samples.insert(samples.end(), block.begin(), block.begin() + got / sizeof(int16_t));
        }
        BASS_StreamFree(stream);
    }
    if (owned)
        BASS_Free();
    return samples;
}

// A played theka as a WAV, and encoded to MP3 as the case needs.
class StreamedStrokes : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteWav(wav, {r.rate, 2}, testsupport::ToPcm16(r.samples, 2));
    }
    void Encode(const std::string& mp3, const std::string& options) {
        const std::string command = "lame --quiet " + options + " '" + wav + "' '" + mp3 + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    testsupport::TempDir dir;
    const testsupport::ThekaRecording r = testsupport::MakeTheka(testsupport::PlayedTeentaal());
    const std::string wav = dir.File("theka.wav");
};

TEST_F(StreamedStrokes, AnMp3GivesTheStrokesOfItsWholeDecoding) {
    const struct {
        const char* name;
        const char* options;
    } kCases[] = {
        {"stereo with its Info tag", ""},
        {"mono", "-m m"},
        {"frames without a tag", "-t"},
        {"behind an ID3v2 tag", "--add-id3v2 --tt theka"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        const std::string mp3 = dir.File("theka.mp3"), decoded = dir.File("decoded.wav");
        Encode(mp3, k.options);
        // The whole decoding's samples as a WAV, which is read as it lies on disk.
        uint16_t channels = 0;
        const std::vector<int16_t> whole = WholeDecoding(mp3, channels);
        ASSERT_GT(whole.size(), size_t(r.rate));
        testsupport::WriteWav(decoded, {kRate, channels}, whole);

        std::string error, wholeError;
        const auto parts = host::ReadRecordingStrokes(mp3, error);
        const auto expected = host::ReadRecordingStrokes(decoded, wholeError);
        ASSERT_TRUE(parts) << error;
        ASSERT_TRUE(expected) << wholeError;
        EXPECT_EQ(parts->rate, expected->rate);
        EXPECT_EQ(parts->frames, int64_t(whole.size() / channels));
        EXPECT_EQ(parts->frames, expected->frames);
        EXPECT_EQ(parts->peak, expected->peak);
        ASSERT_EQ(parts->onsets.size(), expected->onsets.size());
        ASSERT_GT(parts->onsets.size(), r.strokes.size() / 2);
        for (size_t i = 0; i < parts->onsets.size(); ++i) {
            EXPECT_EQ(parts->onsets[i].attack, expected->onsets[i].attack) << i;
            EXPECT_EQ(parts->onsets[i].strength, expected->onsets[i].strength) << i;
        }
    }
}

TEST_F(StreamedStrokes, AnMp3ThatIsNoSoundIsRefused) {
    const std::string mp3 = dir.File("theka.mp3");
    Encode(mp3, "");
    const std::string frames = testsupport::ReadFile(mp3);
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } kCases[] = {
        {"a frame sync and nothing else", "\xFF\xFB", "is not a sound file"},
        {"a frame header, then noise", "\xFF\xFB\x90\x64" + std::string(400, '\x55'),
         "is not a sound file"},
        {"an ID3v2 tag over nothing", "ID3\x03\x00\x00\x00\x00\x00\x00", "is not a sound file"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.File("bad.mp3");
        testsupport::WriteFile(path, k.bytes);
        std::string error;
        EXPECT_FALSE(host::ReadRecordingStrokes(path, error));
        EXPECT_EQ(error, k.error);
    }
    std::string error;
    EXPECT_FALSE(host::ReadRecordingStrokes(dir.File("absent.mp3"), error));
    EXPECT_EQ(error, "cannot be opened");
    // A file cut short is the sound up to the cut.
    testsupport::WriteFile(mp3, frames.substr(0, frames.size() / 2));
    const auto half = host::ReadRecordingStrokes(mp3, error);
    ASSERT_TRUE(half) << error;
    EXPECT_NEAR(half->Seconds(), r.Seconds() / 2, 0.1);
}

// The peak resident memory of `orvex-host beatmap PATH --beats 16`, in kilobytes; its exit
// status in `status`.
long DraftingPeakKilobytes(const std::string& path, int& status) {
    std::string program = ORVEX_HOST_PROGRAM, verb = "beatmap", sound = path, option = "--beats",
                beats = "16";
    char* argv[] = {program.data(), verb.data(),  sound.data(),
                    option.data(),  beats.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

// The long MP3 is one encoding repeated, frames without a tag, so the decoder reads it as one
// sound of four minutes: 42 MB of samples decoded whole.
TEST_F(StreamedStrokes, DraftingAnMp3TakesNoMoreMemoryForALongerSound) {
    const std::string part = dir.File("part.mp3");
    Encode(part, "-t");
    const std::string frames = testsupport::ReadFile(part);
    const int repeats = int(std::ceil(240 / r.Seconds()));
    std::string repeated;
    for (int i = 0; i < repeats; ++i)
        repeated += frames;
    const std::string shortSound = dir.File("short.mp3"), longSound = dir.File("long.mp3");
    testsupport::WriteFile(shortSound, frames);
    testsupport::WriteFile(longSound, repeated);

    int shortStatus = -1, longStatus = -1;
    const long shortPeak = DraftingPeakKilobytes(shortSound, shortStatus);
    const long longPeak = DraftingPeakKilobytes(longSound, longStatus);
    ASSERT_TRUE(WIFEXITED(shortStatus) && WEXITSTATUS(shortStatus) == 0) << shortStatus;
    ASSERT_TRUE(WIFEXITED(longStatus) && WEXITSTATUS(longStatus) == 0) << longStatus;
    const long decodedKilobytes = long(repeats * r.Seconds() * kRate * 2 * sizeof(int16_t) / 1024);
    // The short run already holds the program and a part of samples; the long one may hold
    // a little more (the strokes found, the allocator), never a fraction of the sound.
    EXPECT_LT(longPeak, shortPeak + decodedKilobytes / 10)
        << "short " << shortPeak << " KB, long " << longPeak << " KB";
}

} // namespace
