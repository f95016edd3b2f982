// The slice sequencer end to end, in virtual time and exact to the sample: the output is the
// concatenation of slices that the beat maps, the slice order and the speed factor prescribe.

#include "tests/playback/PlaybackFixture.h"

#include "beatmaps/CompanionLoad.h"
#include "playback/CompanionFileOpener.h"
#include "playback/SliceSequencer.h"

#include <cmath>
#include <limits>

namespace playbacktest {
namespace {

using framework::Variant;

// Sixteen even beats of 1000 frames: slice k is frames 1000k .. 1000k + 999.
constexpr int64_t kBeat = 1000;
constexpr int kBeats = 16;
constexpr int64_t kLength = kBeats * kBeat;

// One pass over an even grid of `beats` slices of kBeat frames, step q playing slice
// order[q] for `stepFrames` frames: its own frames, on into the next slices, then silence past
// the end of the recording.
Expected EvenPass(int64_t stepFrames, const std::vector<int64_t>& order, int64_t length) {
    Expected pass;
    for (int64_t k : order) {
        const int64_t from = k * kBeat;
        const int64_t heard = std::min(stepFrames, length - from);
        pass.Run(from, heard).Silence(stepFrames - heard);
    }
    return pass;
}

std::vector<int64_t> Identity(int n) {
    std::vector<int64_t> order;
    for (int k = 0; k < n; ++k)
        order.push_back(k);
    return order;
}

class SliceSequencer : public PlaybackTest {
protected:
    // A 16-beat sound loaded into `c` at propSpeed `speed`, looping.
    void LoadSixteenBeats(COrvexCtrl& c, float speed, const std::string& name = "beats.wav") {
        const std::string sound = Sound(name, kLength);
        BeatMap(sound, EvenBeats(kBeats));
        c.propSpeed = speed;
        ASSERT_EQ(c.SetURL(sound, framework::kVariantTrue, framework::kVariantFalse), 0);
        ASSERT_TRUE(c.bVariable);
    }
};

struct SpeedCase {
    float speed;
    int64_t stepFrames;
};

TEST_F(SliceSequencer, EveryStepLastsItsGridLengthTimesTheSpeedFactor) {
    // 1.0 plays the sound as it is; 0.5 and 0.75 cut every beat short; at 1.25 every beat runs
    // on into the next, and the last one past the end of the recording into silence.
    const SpeedCase cases[] = {{1.0f, 1000}, {0.5f, 500}, {0.75f, 750}, {1.25f, 1250}};
    auto c = NewControl();
    for (const SpeedCase& s : cases) {
        SCOPED_TRACE("speed factor " + std::to_string(s.speed));
        LoadSixteenBeats(*c, s.speed);
        c->Play();
        const Expected pass = EvenPass(s.stepFrames, Identity(kBeats), kLength);
        // Two passes and three and a half steps of the third: the loop goes on in time.
        const size_t frames = 2 * pass.Size() + size_t(7 * s.stepFrames / 2);
        Expected want = Expected().Then(pass).Repeat(3);
        std::vector<int64_t> wanted(want.Frames().begin(), want.Frames().begin() + long(frames));
        EXPECT_EQ(FirstDifference(Render(frames), wanted), "");
        EXPECT_EQ(c->nCurrentStep.load(), 3);
        c->Stop();
    }
}

TEST_F(SliceSequencer, ANewSpeedFactorTakesEffectAtTheNextStep) {
    auto c = NewControl();
    LoadSixteenBeats(*c, 1.0f);
    c->Play();
    std::vector<int64_t> got = Render(5 * kBeat + kBeat / 2); // half-way through step 5
    ASSERT_TRUE(c->PutProperty("propSpeedCurrent", Variant::Float(0.75f)).Ok());
    EXPECT_FALSE(c->IsModified()) << "setting the speed factor only stores it";
    const std::vector<int64_t> rest = Render(size_t(kBeat / 2 + 10 * 750 + 16 * 750));
    got.insert(got.end(), rest.begin(), rest.end());

    Expected want = EvenPass(kBeat, Identity(6), kLength);
    for (int64_t q = 6; q < kBeats; ++q)
        want.Run(q * kBeat, 750);
    want.Then(EvenPass(750, Identity(kBeats), kLength));
    EXPECT_EQ(FirstDifference(got, want.Frames()), "");
}

struct OrderCase {
    const char* name;
    std::vector<uint32_t> grid;                    // xp2 note times
    std::string order;                             // the xp3 file
    float speed;                                   // propSpeed
    std::vector<std::pair<int64_t, int64_t>> pass; // (first frame, frames; -1 = silence)
    float speedAfter;                              // propSpeedCurrent after the first pass
};

// Four slices of 1000 frames (the xpp map), the steps timed by the xp2 map, played in the
// order of the xp3 file.
TEST_F(SliceSequencer, SliceOrderFilesReorderAndCap) {
    const OrderCase cases[] = {
        {"0 0 2 2 on an uneven grid: a step runs on into the slice after its own",
         {0, 200, 300, 600, 800},
         "100 0 0 2 2",
         1.0f,
         {{0, 1000}, {0, 500}, {2000, 1500}, {2000, 1000}},
         1.0f},
        {"speed capped at 1.25 by the speed number 125",
         {0, 120, 240, 360, 480},
         "125 0 1 2 3",
         1.5f,
         {{0, 1250}, {1000, 1250}, {2000, 1250}, {3000, 1000}, {-1, 250}},
         1.25f},
        {"slices the map does not have play slice 0",
         {0, 120, 240, 360, 480},
         "100 3 4 60000 1",
         1.0f,
         {{3000, 1000}, {0, 1000}, {0, 1000}, {1000, 1000}},
         1.0f},
        {"a speed number of 0 plays at the lowest factor, 0.05",
         {0, 120, 240, 360, 480},
         "0 0 1 2 3",
         1.0f,
         {{0, 50}, {1000, 50}, {2000, 50}, {3000, 50}},
         0.0f},
    };
    auto c = NewControl();
    int n = 0;
    for (const OrderCase& oc : cases) {
        SCOPED_TRACE(oc.name);
        const std::string sound = Sound("order" + std::to_string(n++) + ".wav", 4 * kBeat);
        BeatMap(sound, EvenBeats(4));
        BeatMap(sound, oc.grid, "xp2");
        Companion(sound, "xp3", oc.order);
        c->propSpeed = oc.speed;
        ASSERT_EQ(c->SetURL(sound, framework::kVariantTrue, framework::kVariantFalse), 0);
        ASSERT_TRUE(c->bSliceOrder);
        c->Play();
        Expected pass;
        for (const auto& [from, count] : oc.pass) {
            if (from < 0)
                pass.Silence(count);
            else
                pass.Run(from, count);
        }
        const Expected want = Expected().Then(pass).Repeat(2);
        EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
        EXPECT_EQ(c->propSpeedCurrent.load(), oc.speedAfter);
        c->Stop();
    }
}

// The sequencer alone, no control: the tables a load gives it, a stream, and its own syncs.
playback::SliceSequencer* gAlone = nullptr;
void AloneAdvance(HSYNC, DWORD channel, DWORD, DWORD user) {
    gAlone->Advance(channel, &AloneAdvance, user);
}

TEST_F(SliceSequencer, PlaysTheTablesItWasHandedWithoutAControl) {
    auto engine = NewControl(); // starts the offline device
    const std::string first = Sound("alone.wav", 4 * kBeat);
    BeatMap(first, EvenBeats(4));
    BeatMap(first, EvenBeats(4), "xp2");
    Companion(first, "xp3", "100 3 2 1 0");
    const std::string second = Sound("alone2.wav", 4 * kBeat, 100000);
    BeatMap(second, EvenBeats(2));

    playback::SliceSequencer sequencer;
    gAlone = &sequencer;
    sequencer.propSpeedCurrent.store(1.0f);
    beatmaps::SoundLoad load = beatmaps::NothingLoaded();
    struct Case {
        const std::string& sound;
        std::vector<std::pair<int64_t, int64_t>> pass; // (first frame, frames)
    };
    const Case cases[] = {
        {first, {{3000, 1000}, {2000, 1000}, {1000, 1000}, {0, 1000}}},
        {second, {{100000, 2000}, {102000, 2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        load = beatmaps::LoadSound(c.sound, 1, 16, load, playback::OpenCompanionFile);
        // The handover: no stream of the sequencer exists here.
        sequencer.Install(load.tables);
        EXPECT_EQ(sequencer.nCurrentStep.load(), load.tables.nGridSteps - 1);
        const DWORD channel = BASS_StreamCreateFile(FALSE, c.sound.c_str(), 0, 0, 0);
        ASSERT_NE(channel, 0u);
        sequencer.SetStreamLength(int64_t(BASS_StreamGetLength(channel)));
        sequencer.BeginStream(channel);
        sequencer.Advance(channel, &AloneAdvance, 0); // to step 0, its end's sync set
        ASSERT_TRUE(BASS_ChannelPlay(channel, FALSE));
        Expected pass;
        for (const auto& [from, count] : c.pass)
            pass.Run(from, count);
        const Expected want = Expected().Then(pass).Repeat(2);
        EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
        // Once freed, the stream's sync will not run again: the next load may hand over.
        ASSERT_TRUE(BASS_StreamFree(channel));
    }
    gAlone = nullptr;
}

// The host may store any speed factor; a variable sound plays at no less than 0.05, so no
// step's end falls on its own start (which would spin the mixer) or before it.
TEST_F(SliceSequencer, SpeedFactorsOfZeroAndBelowPlayAtTheFloor) {
    const float speeds[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.04f};
    auto c = NewControl();
    for (float speed : speeds) {
        SCOPED_TRACE("propSpeed " + std::to_string(speed));
        LoadSixteenBeats(*c, speed);
        c->Play();
        const Expected want = EvenPass(50, Identity(kBeats), kLength).Repeat(3);
        EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
        EXPECT_EQ(c->SpeedFactor(), COrvexCtrl::kMinSpeedFactor);
        // The property keeps what the host stored.
        const float stored = c->propSpeedCurrent.load();
        EXPECT_TRUE(stored == speed || (std::isnan(stored) && std::isnan(speed)));
        c->Stop();
    }
}

TEST_F(SliceSequencer, WithoutAnInstanceEntryTheSoundPlaysUnsliced) {
    std::vector<std::unique_ptr<COrvexCtrl>> holders;
    for (int i = 0; i < COrvexCtrl::kInstanceSlots; ++i)
        holders.push_back(NewControl());
    auto c = NewControl();
    ASSERT_FALSE(c->bHasSlot);
    LoadSixteenBeats(*c, 0.5f);
    EXPECT_EQ(c->hSync.load(), 0u);
    c->Play();
    // Straight through once and then silence: no jump, and no library loop for a variable sound.
    const Expected want = Expected().Run(0, kLength).Silence(3000);
    EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
    EXPECT_EQ(c->nCurrentStep.load(), kBeats - 1);
}

TEST_F(SliceSequencer, ADestroyedControlsStreamCannotStepItsSuccessor) {
    auto first = NewControl();
    LoadSixteenBeats(*first, 0.5f);
    first->Play();
    Render(3 * 500 + 100);
    const LONG slot = first->nSlot;
    first.reset();

    // The successor takes the same entry and loads a sound it does not play yet.
    auto second = NewControl();
    ASSERT_EQ(second->nSlot, slot);
    LoadSixteenBeats(*second, 0.5f, "second.wav");
    const uint16_t step = second->nCurrentStep.load();
    const DWORD sync = second->hSync.load();
    const DWORD position = DWORD(BASS_ChannelGetPosition(second->m_channel));

    // The first stream is gone: nothing sounds, and nothing moves the successor.
    const std::vector<int64_t> got = Render(2 * 16 * 500);
    EXPECT_EQ(FirstDifference(got, Expected().Silence(2 * 16 * 500).Frames()), "");
    EXPECT_EQ(second->nCurrentStep.load(), step);
    EXPECT_EQ(second->hSync.load(), sync);
    EXPECT_EQ(BASS_ChannelGetPosition(second->m_channel), position);
}

} // namespace
} // namespace playbacktest
