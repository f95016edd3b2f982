// The host's own sounds (the click, a count-in): a private folder made with the first sound and
// gone with the object, each sound a WAV the engine opens with the samples given.

#include "hosts/orvex-host/ScratchSounds.h"
#include "tests/support/OfflineAudioTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Points TMPDIR at a folder of the test's own, so that whatever appears there can be counted. The
// variable belongs to the whole process, which is why TearDown has to put it back for the tests
// that follow.
class ScratchSoundsTest : public testsupport::OfflineAudioTest {
protected:
    void SetUp() override {
        OfflineAudioTest::SetUp();
        // The value is copied into a string because the setenv below may invalidate the pointer
        // getenv returned.
        if (const char* tmp = std::getenv("TMPDIR"))
            earlierTmp_ = tmp;
        ::setenv("TMPDIR", tmp_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (earlierTmp_)
            ::setenv("TMPDIR", earlierTmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        OfflineAudioTest::TearDown();
    }

    // Counts direct entries without going into them, so a folder counts as one however many sounds
    // it holds.
    size_t EntriesInTmp() const {
        return size_t(std::distance(std::filesystem::directory_iterator(tmp_.Path()),
                                    std::filesystem::directory_iterator()));
    }

    testsupport::TempDir tmp_;
    // Empty when TMPDIR was not set at all, so that TearDown can tell unset from set to an empty
    // string.
    std::optional<std::string> earlierTmp_;
};

TEST_F(ScratchSoundsTest, TheFolderComesWithTheFirstSoundAndGoesWithTheObject) {
    // BASS creates no stream before a device has been initialised.
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    {
        // The inner scope ends the object's life before the last count, which checks what its
        // destructor leaves behind.
        host::ScratchSounds sounds;
        EXPECT_EQ(EntriesInTmp(), 0u) << "a session without sounds leaves no trace";
        EXPECT_NE(sounds.Open(std::vector<int16_t>(100, 7), 1, 44100), 0u);
        EXPECT_EQ(EntriesInTmp(), 1u);
    }
    EXPECT_EQ(EntriesInTmp(), 0u);
}

TEST_F(ScratchSoundsTest, EachSoundOpensWithItsChannelsRateAndLength) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    struct Case {
        int channels;
        uint32_t rate;
        size_t samples;
    };
    // `samples` counts the values of all channels together: 960 in stereo are 480 frames. The last
    // two cases are sounds of a single frame.
    const Case cases[] = {{1, 44100, 441}, {2, 48000, 960}, {2, 22050, 2}, {1, 8000, 1}};
    host::ScratchSounds sounds;
    for (const Case& c : cases) {
        const HSTREAM stream = sounds.Open(std::vector<int16_t>(c.samples, -3), c.channels, c.rate);
        ASSERT_NE(stream, 0u) << c.channels << " channels at " << c.rate;
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        EXPECT_EQ(info.chans, DWORD(c.channels));
        EXPECT_EQ(info.freq, c.rate);
        // BASS gives the length in bytes, two for each 16-bit sample, so 960 samples make 1920
        // whatever the channel count.
        EXPECT_EQ(BASS_StreamGetLength(stream), QWORD(c.samples * 2))
            << c.channels << " channels at " << c.rate;
        BASS_StreamFree(stream);
    }
    // BASS uses 0 for a stream that could not be made, so it can stand for no sound here.
    EXPECT_EQ(sounds.Open({}, 2, 44100), 0u) << "no samples, no sound";
}

} // namespace
