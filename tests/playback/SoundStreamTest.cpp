// The sound's stream without a control: opened for a bare sequencer (the expansion fallback,
// the pass's length, its rate and format), then played by the sequencer's steps.

#include "tests/playback/PlaybackFixture.h"

#include "beatmaps/CompanionLoad.h"
#include "playback/CompanionFileOpener.h"
#include "playback/SoundStream.h"

namespace playbacktest {
namespace {

// One second in four even beats.
constexpr int64_t kFrames = 44100;
// 44100 / 4 divides evenly to 11025, so four beats fill the sound to the frame.
constexpr int64_t kBeat = kFrames / 4;

// The sync callback is a plain function, so it reaches the fixture's stream through this pointer;
// SetUp must set it before a test sets a sync.
playback::SoundStream* gStream = nullptr;
void StreamAdvance(HSYNC, DWORD channel, DWORD, DWORD user) {
    // Passes its own address on, so that the sync at the next step's end comes back here too.
    gStream->Advance(channel, &StreamAdvance, user);
}

class SoundStream : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        // No control is created here to open the library, so the fixture does; if this fails,
        // gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr));
        gStream = &stream;
        stream.propSpeedCurrent.store(1.0f);
    }
    void TearDown() override {
        // Freed while gStream still points at it, so a callback that runs until then does not go
        // through a null pointer.
        stream.FreeStream();
        gStream = nullptr;
        PlaybackTest::TearDown();
    }
    // The tables of `sound`'s companion files handed to the sequencer, as a load does.
    void Install(const std::string& sound) {
        const beatmaps::SoundLoad load = beatmaps::LoadSound(
            sound, 1, 16, beatmaps::NothingLoaded(), playback::OpenCompanionFile);
        stream.Install(load.tables);
    }
    // ADD_FAILURE does not stop the test: an unwanted expansion is recorded and the checks after
    // it still run.
    static void NoExpansion(const std::string&, const std::string&) {
        ADD_FAILURE() << "a sound that opens is not expanded";
    }

    playback::SoundStream stream;
};

TEST_F(SoundStream, OpensItsSoundAndGivesTheSequencerThePassItsLengthsSay) {
    const std::string sound = Sound("pass.wav", kFrames);
    BeatMap(sound, EvenBeats(4));
    struct Case {
        double samples;
        double lengthUnits; // 1/300 s
        // 150 units are half a second, 22050 frames at 44100 Hz. In the last case 600 units would
        // be 88200 frames, but the 22050 samples decide.
        int64_t passFrames;
    };
    // Samples win over the 1/300 s units; neither: the whole stream.
    const Case cases[] = {
        {0.0, 0.0, kFrames}, {22050.0, 0.0, 22050}, {0.0, 150.0, 22050}, {22050.0, 600.0, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE("samples " + std::to_string(c.samples) + ", units " +
                     std::to_string(c.lengthUnits));
        Install(sound);
        ASSERT_TRUE(stream.OpenStream(sound, playback::StreamFlags(true, true), NoExpansion));
        stream.BeginPass(playback::LoopSeconds(c.samples, c.lengthUnits));
        // A frame is two 16-bit channels, 4 bytes, so 22050 frames make 88200 bytes.
        EXPECT_EQ(stream.nLoopBytes, c.passFrames * 4);
        EXPECT_EQ(stream.nBaseRate.load(), kRate);
        EXPECT_EQ(stream.nFrameBytes.load(), 4u);
        stream.FreeStream();
        EXPECT_EQ(stream.m_channel, 0u);
    }
}

TEST_F(SoundStream, ItsStepsPlayOnceTheSequencerTakesOver) {
    const std::string sound = Sound("steps.wav", kFrames);
    BeatMap(sound, EvenBeats(4));
    BeatMap(sound, EvenBeats(4), "xp2"); // a slice order plays over the second map
    Companion(sound, "xp3", "100 3 2 1 0");
    Install(sound);
    ASSERT_TRUE(stream.OpenStream(sound, playback::StreamFlags(true, true), NoExpansion));
    stream.BeginPass(0.0);
    stream.Advance(stream.m_channel, &StreamAdvance, 0); // to step 0, its end's sync set
    stream.PlayStream(false, 256);
    EXPECT_TRUE(stream.IsPlaying());
    Expected pass;
    // The order file plays the slices backwards: the pass opens at frame 3 * 11025 = 33075 and
    // closes with the slice at 0.
    for (int64_t slice : {3, 2, 1, 0})
        pass.Run(slice * kBeat, kBeat);
    // The second pass shows that the last step leads back to step 0, so the chain of syncs
    // outlives one loop.
    const Expected want = Expected().Then(pass).Repeat(2);
    EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
    stream.StopStream(false);
    EXPECT_FALSE(stream.IsPlaying());
}

TEST_F(SoundStream, ASoundThatDoesNotOpenIsExpandedFromItsCompressedFileOnce) {
    struct Case {
        const char* what;
        bool expansionWrites;
        bool opens;
    };
    const Case cases[] = {{"the expansion writes it", true, true},
                          {"the expansion writes nothing", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sound = dir.File("missing.wav");
        // The first case leaves the file behind; without this the second would open it and never
        // ask for an expansion.
        std::remove(sound.c_str());
        // Fresh for each case, so its size counts the calls of one OpenStream: a failed expansion
        // must not be tried again.
        std::vector<std::pair<std::string, std::string>> asked;
        const auto expand = [&](const std::string& source, const std::string& destination) {
            asked.emplace_back(source, destination);
            if (c.expansionWrites)
                Sound("missing.wav", kBeat);
        };
        EXPECT_EQ(stream.OpenStream(sound, 0, expand), c.opens);
        EXPECT_EQ(stream.m_channel != 0, c.opens);
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, dir.File("missing.mp3"));
        EXPECT_EQ(asked[0].second, sound);
        stream.FreeStream();
    }
}

} // namespace
} // namespace playbacktest
