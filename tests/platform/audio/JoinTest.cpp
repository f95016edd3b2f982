// Joins of the audio library, to the sample: a jump's crossfade on two levels of DC whose every
// mixed frame is known, the gate, and the position after a jump that the display reads.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/platform/audio/SyncCallbacks.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace audiotest {
namespace {

constexpr QWORD kStereoFrame = 4;
constexpr int16_t kLow = 1000;
constexpr int16_t kHigh = 9000;
constexpr int64_t kHalf = 5000;

// Frames 0..kHalf-1 at kLow, the rest at kHigh, on both sides.
std::vector<int16_t> TwoLevels() {
    std::vector<int16_t> samples;
    for (int64_t f = 0; f < 2 * kHalf; ++f) {
        samples.push_back(f < kHalf ? kLow : kHigh);
        samples.push_back(f < kHalf ? kLow : kHigh);
    }
    return samples;
}

class Joins : public OfflineAudio {
protected:
    // Plays `samples` from 0 and, at frame `at`, jumps to `to` with `join` from a sync.
    HSTREAM PlayJumping(const std::vector<int16_t>& samples, int64_t at, int64_t to,
                        BASS_JOIN join) {
        const HSTREAM s = Open(samples, 2);
        EXPECT_NE(s, 0u);
        SyncSlots()[0] = [to, join](HSYNC, DWORD channel) {
            EXPECT_TRUE(BASS_ChannelJump(channel, QWORD(to) * kStereoFrame, &join));
        };
        EXPECT_NE(SetSync(s, QWORD(at) * kStereoFrame, 0), 0u);
        EXPECT_TRUE(BASS_ChannelPlay(s, FALSE));
        return s;
    }
};

TEST_F(Joins, ACrossfadeIsLinearFromTheSyncsFrameAndExactAfterIt) {
    struct Case {
        DWORD fadeMs;
        int64_t fadeFrames; // at 44100, rounded
    };
    for (const Case k : {Case{0, 0}, Case{1, 44}, Case{5, 221}}) {
        SCOPED_TRACE("fade " + std::to_string(k.fadeMs) + " ms");
        BASS_JOIN join{};
        join.fade = k.fadeMs;
        const HSTREAM s = PlayJumping(TwoLevels(), 100, kHalf + 10, join);
        const std::vector<int16_t> out = Render(1000);
        for (int64_t i = 0; i < 1000; ++i) {
            double want = i < 100 ? kLow : kHigh;
            if (i >= 100 && i < 100 + k.fadeFrames) {
                const double g = double(i - 100) / double(k.fadeFrames);
                want = (1.0 - g) * kLow + g * kHigh;
            }
            ASSERT_NEAR(out[size_t(2 * i)], want, 1.0) << "frame " << i;
            ASSERT_EQ(out[size_t(2 * i)], out[size_t(2 * i + 1)]) << "frame " << i;
            if (i >= 100 + k.fadeFrames) {
                ASSERT_EQ(out[size_t(2 * i)], kHigh) << "frame " << i << ": exact after the fade";
            }
        }
        BASS_StreamFree(s);
    }
}

TEST_F(Joins, AJumpWithoutAFadeIsAMoveToTheFrame) {
    // Time code: the jump with an empty join and a plain move give the same frames.
    const std::vector<int16_t> code = testsupport::TimeCode(20000, 2);
    const HSTREAM joined = PlayJumping(code, 300, 7000, BASS_JOIN{});
    const std::vector<int16_t> viaJoin = Render(2000);
    BASS_StreamFree(joined);

    const HSTREAM plain = Open(code, 2);
    SyncSlots()[1] = [](HSYNC, DWORD channel) {
        EXPECT_TRUE(BASS_ChannelSetPosition(channel, 7000 * kStereoFrame));
    };
    SetSync(plain, 300 * kStereoFrame, 1);
    BASS_ChannelPlay(plain, FALSE);
    EXPECT_EQ(Render(2000), viaJoin);
}

TEST_F(Joins, AGateFadesOutToItsPositionAndIsSilentUntilTheNextMove) {
    BASS_JOIN join{};
    join.tail = BASS_TAIL_GATE;
    join.tailpos = QWORD(kHalf + 500) * kStereoFrame;
    join.tailfade = 2; // 88 frames at 44100
    const HSTREAM s = PlayJumping(TwoLevels(), 100, kHalf, join);
    const std::vector<int16_t> out = Render(1000);
    // The jumped-to material plays from output frame 100: its frame kHalf + 500 is output 600.
    EXPECT_EQ(out[2 * 500], kHigh);
    EXPECT_EQ(out[2 * 511], kHigh);
    EXPECT_NEAR(out[2 * 556], kHigh / 2, 110.0); // half-way down the ramp
    EXPECT_LT(out[2 * 599], kHigh / 80);
    for (size_t i = 600; i < 1000; ++i)
        ASSERT_EQ(out[2 * i], 0) << "frame " << i;
    // A move ends the tail: the material is heard again.
    EXPECT_TRUE(BASS_ChannelSetPosition(s, 200 * kStereoFrame));
    EXPECT_EQ(Render(10)[0], kLow);
}

TEST_F(Joins, TheJoinPositionTellsTheTagAndTheFramesPlayedSinceTheJump) {
    BASS_JOIN join{};
    join.tag = 0x12345;
    join.freq = kRate / 2; // the reader halves its pace; the frames played count output frames
    const HSTREAM s = PlayJumping(TwoLevels(), 100, 2000, join);
    BASS_JOINPOS pos{};
    ASSERT_TRUE(BASS_ChannelGetJoinPosition(s, &pos));
    EXPECT_EQ(pos.tag, 0u) << "no jump yet";
    Render(400);
    ASSERT_TRUE(BASS_ChannelGetJoinPosition(s, &pos));
    EXPECT_EQ(pos.tag, 0x12345u);
    EXPECT_EQ(pos.played, 300u);
    EXPECT_EQ(pos.freq, kRate);
    EXPECT_EQ(BASS_ChannelGetPosition(s), (2000 + 150) * kStereoFrame);
    // A move keeps both going; a refused join changes nothing.
    EXPECT_TRUE(BASS_ChannelSetPosition(s, 0));
    Render(50);
    ASSERT_TRUE(BASS_ChannelGetJoinPosition(s, &pos));
    EXPECT_EQ(pos.played, 350u);
    join.tail = 9;
    EXPECT_FALSE(BASS_ChannelJump(s, 0, &join));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_FALSE(BASS_ChannelJump(s, 0, nullptr));
    EXPECT_FALSE(BASS_ChannelJump(s + 1000, 0, &join));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelGetJoinPosition(s, nullptr));
}

} // namespace
} // namespace audiotest
