// The offline mixer, checked to the sample on time-coded signals: jumps at mix-time syncs,
// block-size invariance, the end of a stream, slides, resampling, volume and pan.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/platform/audio/SyncCallbacks.h"
#include "tests/support/Signals.h"
#include "tests/support/SourceFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace audiotest {
namespace {

using testsupport::TimeCode;

using testsupport::FirstDifference;
using testsupport::kSilence;
using testsupport::SourceFrames;
// Two 16-bit samples. The library counts positions in bytes and these tests count in frames, so
// every sync and position is converted with this.
constexpr QWORD kStereoFrame = 4;

// Frames from..from+count of the source.
std::vector<int64_t> Frames(int64_t from, int64_t count) {
    std::vector<int64_t> frames;
    for (int64_t i = 0; i < count; ++i)
        frames.push_back(from + i);
    return frames;
}

// Strings runs of source frames together into the whole output a test expects.
std::vector<int64_t> Join(std::initializer_list<std::vector<int64_t>> parts) {
    std::vector<int64_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class Mixer : public OfflineAudio {
protected:
    // The engine is freed before the slots are emptied, since the callbacks refer to locals of the
    // test and must not be called any more.
    void TearDown() override {
        OfflineAudio::TearDown();
        SyncSlots().fill(nullptr);
    }
    // Renders in blocks of the given size.
    static std::vector<int16_t> RenderInBlocks(size_t frames, size_t block) {
        std::vector<int16_t> out;
        while (out.size() < 2 * frames) {
            // The last block is cut to what is left, so the total is exact: 1000 frames in blocks
            // of 300 come as 300, 300, 300 and 100.
            const std::vector<int16_t> part = Render(std::min(block, frames - out.size() / 2));
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
};

// A sync, the frame its jump goes to and the block size to render with. The sync is given in bytes
// so that it can also fall inside a frame.
struct JumpCase {
    const char* name;
    QWORD syncByte;
    int64_t from; // the frame the sync lies in
    int64_t to;
    size_t block;
};

TEST_F(Mixer, JumpFromASyncIsHeardAtExactlyThatFrame) {
    constexpr int64_t kLength = 20000;
    constexpr size_t kRendered = 8000;
    const JumpCase cases[] = {
        {"forward", 1000 * kStereoFrame, 1000, 5000, 512},
        {"backward", 3000 * kStereoFrame, 3000, 200, 512},
        {"onto itself", 1500 * kStereoFrame, 1500, 1500, 441},
        {"at a block edge", 1024 * kStereoFrame, 1024, 7000, 512},
        {"byte inside a frame", 777 * kStereoFrame + 3, 777, 9000, 100},
        {"at the start", 0, 0, 4321, 1000},
        {"in one frame blocks", 10, 2, 12000, 1},
        {"in one big block", 6000 * kStereoFrame, 6000, 10, 8000},
    };
    // The file is written once; each case opens its own stream on it and so starts from frame 0.
    const std::string path = WriteSound(TimeCode(kLength, 2), 2);
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        ASSERT_NE(s, 0u);
        int fired = 0;
        QWORD seenAt = 0;
        SyncSlots()[0] = [&](HSYNC sync, DWORD channel) {
            ++fired;
            seenAt = BASS_ChannelGetPosition(channel);
            BASS_ChannelSetPosition(channel, QWORD(c.to) * kStereoFrame);
            // The sync must go after one jump. In the backward case the reader passes frame 3000
            // again at output frame 5800, within the 8000 rendered, and would jump a second time.
            BASS_ChannelRemoveSync(channel, sync);
        };
        ASSERT_NE(SetSync(s, c.syncByte, 0), 0u);
        ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
        const auto got = SourceFrames(RenderInBlocks(kRendered, c.block));
        // The output is the sound up to the sync and then the sound from the target on. Forward,
        // that is frames 0 to 999 followed by 5000 to 11999.
        const auto want = Join({Frames(0, c.from), Frames(c.to, int64_t(kRendered) - c.from)});
        EXPECT_EQ(FirstDifference(got, want), "");
        EXPECT_EQ(fired, 1);
        // A byte inside a frame counts as the start of that frame: byte 777 * 4 + 3 = 3111 is
        // reported as 3108, frame 777.
        EXPECT_EQ(seenAt, QWORD(c.from) * kStereoFrame) << "the reader stands on the sync";
        // What was rendered after the jump is added to the target: forward 5000 + 8000 - 1000 =
        // 12000. The furthest case ends on frame 19998, so none runs into the end of the sound at
        // 20000.
        EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(c.to + int64_t(kRendered) - c.from) * 4);
        BASS_StreamFree(s);
    }
}

TEST_F(Mixer, SyncsInOneBlockFireInPositionOrder) {
    const HSTREAM s = Open(TimeCode(5000, 2), 2);
    std::vector<std::pair<HSYNC, QWORD>> log;
    SyncSlots()[0] = [&](HSYNC sync, DWORD channel) {
        log.emplace_back(sync, BASS_ChannelGetPosition(channel));
    };
    // Set out of order on purpose, and two of them meet in frame 200, so neither the order of
    // setting nor the raw byte alone explains the expected log.
    const HSYNC third = SetSync(s, 300 * kStereoFrame, 0);
    const HSYNC first = SetSync(s, 100 * kStereoFrame, 0);
    const HSYNC second = SetSync(s, 200 * kStereoFrame + 1, 0);
    const HSYNC secondToo = SetSync(s, 200 * kStereoFrame, 0);
    BASS_ChannelPlay(s, FALSE);
    const auto got = SourceFrames(Render(1000));
    // Syncs of one frame fire in the order they were set. The one at byte 801 was set before the
    // one at 800 and comes first, and both see position 800.
    const std::vector<std::pair<HSYNC, QWORD>> want = {
        {first, 400}, {second, 800}, {secondToo, 800}, {third, 1200}};
    EXPECT_EQ(log, want);
    EXPECT_EQ(FirstDifference(got, Frames(0, 1000)), "") << "syncs without jumps change nothing";
}

// syncFrame may lie at or past the length of the sound, where the reader has no more samples to
// deliver.
struct EndCase {
    const char* name;
    bool loop;
    int64_t syncFrame;
};

// A 1000-frame stream and one sync that, when it fires, only counts: at the end with and
// without the loop flag, and beyond the end.
TEST_F(Mixer, SyncsAtAndBeyondTheEndFireBeforeTheWrapOrTheEnd) {
    constexpr int64_t kLength = 1000;
    const EndCase cases[] = {
        {"at the end, looping", true, kLength},
        {"at the end, not looping", false, kLength},
        {"beyond the end, not looping", false, kLength + 500},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HSTREAM s = Open(TimeCode(kLength, 2), 2, c.loop ? BASS_SAMPLE_LOOP : 0);
        std::vector<QWORD> firedAt;
        // The sync is left in place, so it may fire once in each pass of a loop.
        SyncSlots()[0] = [&](HSYNC, DWORD channel) {
            firedAt.push_back(BASS_ChannelGetPosition(channel));
        };
        SetSync(s, QWORD(c.syncFrame) * kStereoFrame, 0);
        BASS_ChannelPlay(s, FALSE);
        const auto got = SourceFrames(RenderInBlocks(2500, 300));
        std::vector<int64_t> want;
        // 2500 frames are two whole passes and half of a third when looping. Otherwise they are
        // one pass and 1500 frames of silence.
        if (c.loop)
            want = Join({Frames(0, kLength), Frames(0, kLength), Frames(0, 500)});
        else
            want = Join({Frames(0, kLength), std::vector<int64_t>(1500, kSilence)});
        EXPECT_EQ(FirstDifference(got, want), "");
        // The position never passes the length, also while the reader plays silence past it.
        EXPECT_EQ(firedAt, std::vector<QWORD>(c.loop ? 2 : 1, QWORD(kLength) * kStereoFrame));
        EXPECT_EQ(BASS_ChannelIsActive(s), c.loop ? 1u : 0u);
        // Looping, the reader is 500 frames into its third pass: 2500 - 2 * 1000. Not looping, it
        // rests at the length.
        EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(c.loop ? 500 : kLength) * kStereoFrame);
        BASS_StreamFree(s);
    }
}

// A sliced loop at a slower tempo: the last slice runs on past the recording, and the jump
// back to the start still comes on time.
TEST_F(Mixer, ASyncBeyondTheEndIsReachedThroughSilence) {
    constexpr int64_t kLength = 1000;
    const HSTREAM s = Open(TimeCode(kLength, 2), 2);
    SyncSlots()[0] = [&](HSYNC sync, DWORD channel) {
        BASS_ChannelSetPosition(channel, 0);
        BASS_ChannelRemoveSync(channel, sync);
        // The next sync is set by the callback itself, so each pass arms the one after it.
        SetSync(channel, (kLength + 300) * kStereoFrame, 0);
    };
    SetSync(s, (kLength + 300) * kStereoFrame, 0);
    BASS_ChannelPlay(s, FALSE);
    // Stops 100 frames into the silence, where the sync at 1300 is still to come. The position
    // stays at the length there, and the channel counts as active because the reader is still on
    // its way to the sync.
    const auto firstPart = SourceFrames(Render(kLength + 100));
    EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(kLength) * kStereoFrame);
    EXPECT_EQ(BASS_ChannelIsActive(s), 1u);
    auto got = firstPart;
    const auto rest = SourceFrames(Render(1500));
    got.insert(got.end(), rest.begin(), rest.end());
    const auto pass = Join({Frames(0, kLength), std::vector<int64_t>(300, kSilence)});
    // Each pass is 1000 frames of sound and 300 of silence. The 1100 + 1500 = 2600 frames rendered
    // are exactly two passes, so the last part is empty here.
    EXPECT_EQ(FirstDifference(got, Join({pass, pass, Frames(0, 2600 - 2 * 1300)})), "");
}

TEST_F(Mixer, ASyncSetAtTheReportedPositionDuringTheSilencePastTheEndFiresAtOnce) {
    constexpr int64_t kLength = 1000;
    const HSTREAM s = Open(TimeCode(kLength, 2), 2);
    int fired = 0;
    SyncSlots()[0] = [&](HSYNC sync, DWORD channel) {
        ++fired;
        BASS_ChannelRemoveSync(channel, sync);
    };
    SyncSlots()[1] = [](HSYNC sync, DWORD channel) { BASS_ChannelRemoveSync(channel, sync); };
    SetSync(s, 2 * kLength * kStereoFrame, 1); // keeps the reader going through silence
    BASS_ChannelPlay(s, FALSE);
    // The reader is now 200 frames past the end, while the position it reports is held at 1000.
    Render(kLength + 200);
    const QWORD reported = BASS_ChannelGetPosition(s);
    ASSERT_EQ(reported, QWORD(kLength) * kStereoFrame);
    // Counted in frames travelled, this sync lies behind the reader. It must fire all the same,
    // because a caller knows no other position than the reported one.
    SetSync(s, reported, 0);
    // One frame is enough to show that the sync does not wait for another pass.
    Render(1);
    EXPECT_EQ(fired, 1);
}

// A rate other than the output rate leaves the reader between frames; a position set later is
// a whole frame again, and at the output rate the copy is exact from there.
TEST_F(Mixer, APositionAfterARateChangeIsAWholeFrameAgain) {
    const auto source = TimeCode(20000, 2);
    const HSTREAM s = Open(source, 2);
    // 33075 / 44100 moves the reader 0.75 source frames for each output frame, so after 1001 of
    // them it stands at 750.75. The -1 and -101 leave volume and pan as they are.
    BASS_ChannelSetAttributes(s, 33075, -1, -101);
    BASS_ChannelPlay(s, FALSE);
    Render(1001);
    BASS_ChannelSetAttributes(s, int(kRate), -1, -101);
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 0));
    // Sample for sample equal: a leftover of 0.75 frames would blend neighbouring samples and show
    // at once.
    EXPECT_EQ(Render(1000), std::vector<int16_t>(source.begin(), source.begin() + 2000));

    // The same through a jump from a sync callback.
    SyncSlots()[0] = [](HSYNC sync, DWORD channel) {
        BASS_ChannelSetPosition(channel, 10000 * kStereoFrame);
        BASS_ChannelRemoveSync(channel, sync);
    };
    BASS_ChannelSetAttributes(s, 33075, -1, -101);
    // 333 more frames at 0.75 take the reader from 1000 to 1249.75, between frames again before
    // the jump is tried.
    Render(333);
    BASS_ChannelSetAttributes(s, int(kRate), -1, -101);
    SetSync(s, 3000 * kStereoFrame, 0);
    const auto out = Render(3000);
    // The jump's place in the output is searched for, since the reader comes to the sync from a
    // fractional position: about 1750 frames from 1249.75 to 3000.
    const auto jumped = std::find(out.begin(), out.end(), source[2 * 10000]);
    ASSERT_NE(jumped, out.end());
    const size_t at = size_t(jumped - out.begin());
    // Samples alternate left and right, so a match at an odd index would be on the wrong side and
    // not the start of a frame.
    ASSERT_EQ(at % 2, 0u);
    // Compares up to 1000 frames after the jump, or as many as the output still holds.
    const size_t n = std::min(out.size() - at, size_t(2000));
    EXPECT_TRUE(
        std::equal(out.begin() + long(at), out.begin() + long(at + n), source.begin() + 2 * 10000));
}

TEST_F(Mixer, ACallbackThatKeepsRearmingDoesNotHangTheMixer) {
    const HSTREAM s = Open(TimeCode(3000, 2), 2);
    int fired = 0;
    SyncSlots()[0] = [&](HSYNC sync, DWORD channel) {
        ++fired;
        BASS_ChannelRemoveSync(channel, sync);
        // The new sync lies exactly where the reader stands and is due again at once. Without a
        // limit in the mixer the block would not end.
        SetSync(channel, BASS_ChannelGetPosition(channel), 0);
    };
    SetSync(s, 1000 * kStereoFrame, 0);
    BASS_ChannelPlay(s, FALSE);
    const auto got = SourceFrames(Render(2000));
    // However often the callback runs, no frame may be lost or repeated.
    EXPECT_EQ(FirstDifference(got, Frames(0, 2000)), "");
    EXPECT_GT(fired, 1);
    EXPECT_LE(fired, 1000) << "bounded re-firing at one frame, then once per frame at most";
}

// The same scene rendered in one go (cut only where the test acts) and in random chunks gives
// the same samples: slice jumps from syncs, rate changes, pans and volume slides, resampled or not.
TEST_F(Mixer, OutputDoesNotDependOnTheBlockSize) {
    const std::string path = WriteSound(TimeCode(60000, 2), 2);
    // Something the test does to the channel once atFrame output frames have been rendered.
    struct Action {
        size_t atFrame;
        std::function<void(HSTREAM)> act;
    };
    // The list must stay sorted by atFrame, because the scene walks it once from front to back.
    const std::vector<Action> actions = {
        {0, [](HSTREAM s) { BASS_ChannelPlay(s, FALSE); }},
        {3000, [](HSTREAM s) { BASS_ChannelSetAttributes(s, 33075, -1, -101); }},
        {9000,
         [](HSTREAM s) {
             // Moves the pan alone; the slide that follows leaves it there and changes the volume
             // over 20 ms.
             BASS_ChannelSetAttributes(s, -1, -1, -40);
             BASS_ChannelSlideAttributes(s, -1, 100, -101, 20);
         }},
        {14000, [](HSTREAM s) { BASS_ChannelSetAttributes(s, 61000, 256, 0); }},
        {20000,
         [](HSTREAM s) {
             BASS_ChannelSetAttributes(s, 30000, -1, 30);
             BASS_ChannelSlideAttributes(s, -1, 200, -101, 150);
         }},
        {26000, [](HSTREAM s) { BASS_ChannelSetAttributes(s, 44100, -1, -101); }},
        {32000, [](HSTREAM s) { BASS_ChannelSlideAttributes(s, -1, -2, -101, 30); }},
        {34000,
         [](HSTREAM s) {
             // Rate and volume are set before the channel plays again, since the slide before had
             // faded it out and stopped it.
             BASS_ChannelSetAttributes(s, 50000, 256, -101);
             BASS_ChannelPlay(s, FALSE);
         }},
    };
    constexpr size_t kTotal = 40000;
    // Plays the whole scene on a new stream. With a null random it renders from action to action
    // in one go; otherwise it also cuts at random places.
    auto scene = [&](std::mt19937* random) {
        const HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        // A sequencer: every 1234 source frames jump 5000 frames on, wrapping within the sound.
        SyncSlots()[1] = [](HSYNC sync, DWORD channel) {
            const QWORD at = BASS_ChannelGetPosition(channel);
            // The first jump goes from frame 1234 to 6234. Targets stay below 50000, and the next
            // sync 1234 frames on stays below 51234, so the 60000-frame sound is never read to its
            // end.
            const QWORD to = (at + 5000 * kStereoFrame) % (50000 * kStereoFrame);
            BASS_ChannelSetPosition(channel, to);
            BASS_ChannelRemoveSync(channel, sync);
            // The one sync moves along with the reader: it is removed and set again relative to
            // the jump's target.
            SetSync(channel, to + 1234 * kStereoFrame, 1);
        };
        SetSync(s, 1234 * kStereoFrame, 1);
        std::vector<int16_t> out;
        size_t next = 0;
        while (out.size() / 2 < kTotal) {
            const size_t at = out.size() / 2;
            // A loop and not an if, so that actions sharing a frame would all run before the next
            // chunk.
            while (next < actions.size() && actions[next].atFrame == at)
                actions[next++].act(s);
            // A chunk stops at the next action at the latest. The action then falls on the same
            // output frame in each run, and the position of the cuts is the one thing that
            // differs.
            size_t chunk = (next < actions.size() ? actions[next].atFrame : kTotal) - at;
            if (random)
                chunk = std::min(chunk, std::uniform_int_distribution<size_t>(1, 3000)(*random));
            const auto part = Render(chunk);
            out.insert(out.end(), part.begin(), part.end());
        }
        BASS_StreamFree(s);
        return out;
    };
    const std::vector<int16_t> whole = scene(nullptr);
    for (unsigned seed : {1u, 2u, 3u}) {
        // Fixed seeds make the cuts the same in each run of the test, so a failure can be
        // repeated.
        std::mt19937 random(seed);
        const std::vector<int16_t> chunked = scene(&random);
        ASSERT_EQ(chunked.size(), whole.size());
        size_t firstDiff = 0;
        // Finds the first differing sample, to report one place instead of two long lists. The
        // index counts samples, hence the / 2 for the frame.
        while (firstDiff < whole.size() && whole[firstDiff] == chunked[firstDiff])
            ++firstDiff;
        EXPECT_EQ(firstDiff, whole.size()) << "seed " << seed << ", frame " << firstDiff / 2;
    }
    // The scene really moved: it jumped, it was resampled, and the slide to stop was silent.
    const auto frames = SourceFrames(whole);
    // The first jump comes before the first rate change at 3000, so output frame 1234 is exactly
    // source frame 6234.
    EXPECT_EQ(frames[1234], 6234);
    // The slide to -2 starts at 32000 and takes 30 ms, 1323 frames. The channel is therefore
    // stopped from 33323 until it plays again at 34000.
    EXPECT_EQ(frames[33500], kSilence);
}

// Volumes are on the scale of 256, and -2 as a target means fade to silence and stop. endGain is
// the factor expected once the slide is over.
struct DcCase {
    const char* name;
    int startVolume;
    int slideTo;
    DWORD ms;
    double endGain;
};

// A constant signal shows the gain of every frame: linear over the slide's frames, the target
// from its last frame on; a slide to -2 stops the channel on that frame and keeps its position.
TEST_F(Mixer, SlidesEndOnTheExactFrame) {
    constexpr int16_t kLevel = 16000;
    constexpr int64_t kSlideFrames = 441; // 10 ms
    const DcCase cases[] = {
        {"fade in", 0, 256, 10, 1.0},
        {"fade down", 256, 64, 10, 0.25},
        {"fade out and stop", 256, -2, 10, 0.0},
    };
    for (const DcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HSTREAM s = Open(std::vector<int16_t>(2 * 5000, kLevel), 2);
        // Set before the slide, which starts from the volume the channel has at that moment.
        BASS_ChannelSetAttributes(s, -1, c.startVolume, -101);
        BASS_ChannelSlideAttributes(s, -1, c.slideTo, -101, c.ms);
        BASS_ChannelPlay(s, FALSE);
        // In blocks of 100 the slide's end at frame 441 falls inside the fifth block, so a gain
        // updated once a block would fail.
        const std::vector<int16_t> out = RenderInBlocks(1000, 100);
        const double from = c.startVolume / 256.0;
        for (int64_t k = 0; k < 1000; ++k) {
            // Fading down from 1 to 0.25, frame 220 has the gain 1 - 0.75 * 220 / 441 = 0.626, a
            // sample of about 10014.
            const double gain =
                k < kSlideFrames ? from + (c.endGain - from) * double(k) / kSlideFrames : c.endGain;
            const double want = kLevel * gain;
            // Rounding to a whole sample costs up to 0.5; the rest is room for floating point.
            ASSERT_NEAR(out[size_t(2 * k)], want, 0.51) << "frame " << k;
            ASSERT_EQ(out[size_t(2 * k)], out[size_t(2 * k + 1)]);
            if (k >= kSlideFrames) {
                ASSERT_EQ(out[size_t(2 * k)], int16_t(std::lrint(want))) << "frame " << k;
            }
        }
        const bool stops = c.slideTo == -2;
        // Slides of rate and pan are refused with NOTAVAIL, also on the channel that the slide has
        // stopped.
        EXPECT_FALSE(BASS_ChannelSlideAttributes(s, 30000, -1, -101, 10)) << "volume slides only";
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
        EXPECT_FALSE(BASS_ChannelSlideAttributes(s, -1, -1, 50, 10));
        EXPECT_EQ(BASS_ChannelIsActive(s), stops ? 0u : 1u);
        // A stopped channel stays at frame 441, where the fade ended; the others have gone through
        // all 1000 frames.
        EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(stops ? kSlideFrames : 1000) * 4);
        BASS_StreamFree(s);
    }
}

TEST_F(Mixer, PauseKeepsThePositionAndPlayGoesOnFromIt) {
    const HSTREAM s = Open(TimeCode(10000, 2), 2);
    BASS_ChannelPlay(s, FALSE);
    auto got = SourceFrames(Render(700));
    EXPECT_TRUE(BASS_ChannelPause(s));
    EXPECT_EQ(BASS_ChannelIsActive(s), 0u);
    // Time passes in the output while the channel is paused, yet its position must stay at 700.
    const auto paused = SourceFrames(Render(300));
    EXPECT_EQ(paused, std::vector<int64_t>(300, kSilence));
    EXPECT_EQ(BASS_ChannelGetPosition(s), 700u * 4);
    BASS_ChannelPlay(s, FALSE);
    const auto resumed = SourceFrames(Render(500));
    got.insert(got.end(), resumed.begin(), resumed.end());
    // The two played parts together must be frames 0 to 1199, with nothing skipped or repeated at
    // the pause.
    EXPECT_EQ(FirstDifference(got, Frames(0, 1200)), "");
}

// left and right are the factors expected on each side from volume and pan together.
struct GainCase {
    const char* name;
    int channels;
    int volume;
    int pan;
    double left;
    double right;
};

TEST_F(Mixer, VolumeAndPanScaleEachSideAndMonoFeedsBoth) {
    const GainCase cases[] = {
        {"stereo unattenuated", 2, 256, 0, 1.0, 1.0},  {"mono unattenuated", 1, 256, 0, 1.0, 1.0},
        {"half volume", 2, 128, 0, 0.5, 0.5},          {"hard left", 2, 256, -100, 1.0, 0.0},
        {"half right, quiet", 1, 64, 50, 0.125, 0.25}, {"silent", 2, 0, 0, 0.0, 0.0},
    };
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.name);
        // For stereo the sine is the same on both sides, so one source sample serves for both
        // comparisons below.
        const std::vector<int16_t> source = testsupport::Sine(2000, c.channels, kRate, 300, 30000);
        const HSTREAM s = Open(source, c.channels);
        BASS_ChannelSetAttributes(s, -1, c.volume, c.pan);
        BASS_ChannelPlay(s, FALSE);
        const std::vector<int16_t> out = Render(2000);
        for (size_t k = 0; k < 2000; ++k) {
            const float x = source[k * size_t(c.channels)];
            // Pan weakens the side it turns away from and leaves the other alone. Volume 64 gives
            // 64 / 256 = 0.25, and pan 50 halves the left to 0.125.
            ASSERT_EQ(out[2 * k], int16_t(std::lrint(x * float(c.left)))) << k;
            ASSERT_EQ(out[2 * k + 1], int16_t(std::lrint(x * float(c.right)))) << k;
        }
        BASS_StreamFree(s);
    }
}

TEST_F(Mixer, ChannelsAddUpAndClipToSixteenBits) {
    const HSTREAM a = Open(std::vector<int16_t>(2 * 100, 20000), 2);
    const HSTREAM b = Open(std::vector<int16_t>(2 * 100, 20000), 2);
    const HSTREAM c = Open(std::vector<int16_t>(2 * 100, -31000), 2);
    BASS_ChannelPlay(a, FALSE);
    BASS_ChannelPlay(b, FALSE);
    // 20000 + 20000 = 40000 is held at the largest 16-bit value instead of wrapping to a negative
    // one.
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, 32767));
    BASS_ChannelPlay(c, FALSE);
    // The clipping must come after the whole sum: 40000 - 31000 = 9000. Clipped after the first
    // two channels it would be 32767 - 31000 = 1767.
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, 9000));
    BASS_ChannelPause(a);
    BASS_ChannelPause(b);
    BASS_ChannelSetAttributes(c, -1, 256, -101);
    BASS_ChannelPlay(b, FALSE);
    // With a still paused, b and c remain: 20000 - 31000 = -11000.
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, -11000));
}

// fileRate is the rate in the WAV's header, and playRate the source frames read in a second of
// output.
struct RateCase {
    const char* name;
    uint32_t fileRate;
    int playRate;
};

// A resampled sine is the sine at the new pitch, within 2 of 16-bit; at the output rate it is
// the very samples.
TEST_F(Mixer, ResamplingKeepsASineWithinTwoSteps) {
    constexpr double kHz = 441.0;
    constexpr double kAmplitude = 16000.0;
    constexpr size_t kFrames = 6000;
    const RateCase cases[] = {
        {"half speed", 44100, 22050},         {"double speed", 44100, 88200},
        {"odd ratio", 44100, 37123},          {"22050 file up to the output", 22050, 22050},
        {"48000 file, slower", 48000, 40000},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HSTREAM s =
            Open(testsupport::Sine(40000, 2, c.fileRate, kHz, kAmplitude), 2, 0, c.fileRate);
        BASS_ChannelSetAttributes(s, c.playRate, -1, -101);
        BASS_ChannelPlay(s, FALSE);
        const std::vector<int16_t> out = Render(kFrames);
        double worst = 0;
        for (size_t k = 2; k < kFrames; ++k) {
            // Output frame k shows the source at k * playRate / 44100: at half speed frame 100 is
            // source frame 50. The expected sine is taken there, which also covers places between
            // two samples.
            const double sourceFrame = double(k) * c.playRate / kRate;
            const double want = kAmplitude * std::sin(2 * M_PI * kHz * sourceFrame / c.fileRate);
            // Keeps the largest error, so the failure message tells how far the resampling is off.
            worst = std::max(worst, std::abs(out[2 * k] - want));
            ASSERT_EQ(out[2 * k], out[2 * k + 1]);
        }
        EXPECT_LE(worst, 2.0);
        BASS_StreamFree(s);
    }
    const std::vector<int16_t> source = TimeCode(5000, 2);
    const HSTREAM s = Open(source, 2);
    BASS_ChannelSetAttributes(s, 30000, -1, -101);
    // Going to 30000 and back before playing shows that the exact copy returns with the output
    // rate.
    BASS_ChannelSetAttributes(s, 44100, -1, -101);
    BASS_ChannelPlay(s, FALSE);
    EXPECT_EQ(Render(5000), source) << "at the output rate the copy is bit-exact";
}

TEST_F(Mixer, TheCaptureDeviceWritesWhatItRenders) {
    // Gives up the offline device that SetUp opened, so that BASS_Init can start the capture
    // device.
    BASS_Free();
    const std::string capture = dir_.File("capture.wav");
    audio::SelectOutput(audio::OutputKind::Capture, capture);
    ASSERT_TRUE(BASS_Init(1, 48000, 0, nullptr, nullptr));
    EXPECT_EQ(audio::OutputRate(), 48000u);
    // A 44100 Hz sound on a 48000 Hz device, so what is captured has also been resampled.
    const HSTREAM s = Open(TimeCode(30000, 2), 2, 0, 44100);
    BASS_ChannelPlay(s, FALSE);
    const std::vector<int16_t> out = RenderInBlocks(10000, 777);
    // The capture device is closed before its file is read back, so that the file is complete.
    ASSERT_TRUE(BASS_Free());
    // Device 0 plays no sound, which is enough for a decoding stream. The fixture's TearDown frees
    // it.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const HSTREAM written = BASS_StreamCreateFile(FALSE, capture.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(written, 0u);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(written, &info);
    EXPECT_EQ(info.freq, 48000u);
    EXPECT_EQ(info.chans, 2u);
    // The 10000 stereo frames are 40000 bytes, read in chunks of 20000. They must equal what
    // Render returned, sample for sample.
    EXPECT_EQ(ReadAll(written, 20000), out);
}

} // namespace
} // namespace audiotest
