// The host's methods over the one channel: before any load, rate, position, looping, volume,
// the bSlide fades, the repaint timer, and the audio device's start and shut-down.

#include "tests/playback/PlaybackFixture.h"

#include <cmath>

namespace playbacktest {
namespace {

using framework::kVariantFalse;
using framework::kVariantTrue;
using framework::Variant;
using framework::VarType;

// Drives a single control on an offline device whose clock moves only when a test renders, so each
// check falls on an exact output frame. A typical test loads a sound with SetURL, calls a host
// method, renders, and then compares the samples, the library's channel state or what the site
// recorded. Constant-level sounds show the gain, while time-coded sounds show which source frame
// is heard. Control times run at 600 units per second, and channel positions count bytes, 4 to a
// stereo 16-bit frame.
constexpr int16_t kLevel = 16000;
constexpr int64_t kFadeFrames = kRate / 2; // 500 ms

class ChannelControl : public PlaybackTest {
protected:
    // A constant signal: the output shows the gain of every frame.
    std::string Level(const std::string& name, int64_t frames) {
        const std::string path = dir.File(name);
        testsupport::WriteWav(path, {kRate, 2}, std::vector<int16_t>(size_t(2 * frames), kLevel));
        return path;
    }
    // The left samples of the next `frames` frames.
    static std::vector<int16_t> Left(size_t frames) {
        // Rendering advances the device, so successive calls return adjoining stretches of the
        // output.
        const std::vector<int16_t> out = RenderSamples(frames);
        std::vector<int16_t> left;
        for (size_t i = 0; i < out.size(); i += 2)
            left.push_back(out[i]);
        return left;
    }
};

struct MethodCase {
    DISPID id;
    const char* name;
    std::vector<Variant> args;
    VarType result;
};

// Every method by its dispatch id, before any sound: each does nothing, the queries say 0.
TEST_F(ChannelControl, BeforeTheFirstLoadNothingReachesTheChannel) {
    auto c = NewControl();
    // With both switches on, a Play or Stop that went past the missing channel would leave a timer
    // or an invalidation for the checks at the end.
    c->bTalaTimer = TRUE;
    c->bSlide = TRUE;
    const MethodCase cases[] = {
        {63, "Play", {}, VarType::Empty},
        {62, "Stop", {}, VarType::Empty},
        {49, "SetRate", {Variant::Float(0.5f)}, VarType::Empty},
        {61, "SetIsLooping", {Variant::Bool(true)}, VarType::Empty},
        {57, "SetTime", {Variant::Long(600)}, VarType::Empty},
        {59, "SetVolume", {Variant::Short(100)}, VarType::Empty},
        {50, "GetRate", {}, VarType::Float},
        {56, "GetTime", {}, VarType::Long},
        {52, "GetEndTime", {}, VarType::Long},
        {60, "GetIsLooping", {}, VarType::Bool},
        {58, "GetVolume", {}, VarType::Short},
        {51, "GetURL", {}, VarType::Text},
    };
    for (const MethodCase& mc : cases) {
        SCOPED_TRACE(mc.name);
        const auto byId = c->CallMethod(mc.id, mc.args);
        ASSERT_TRUE(byId.Ok()) << byId.message;
        EXPECT_EQ(byId.value.Type(), mc.result);
        // Each method runs a second time by name, so both dispatch routes are covered.
        EXPECT_TRUE(c->CallMethod(mc.name, mc.args).Ok());
    }
    EXPECT_EQ(c->GetRate(), 0.0f);
    EXPECT_EQ(c->GetTime(), 0);
    EXPECT_EQ(c->GetEndTime(), 0);
    EXPECT_EQ(c->GetIsLooping(), kVariantFalse);
    EXPECT_EQ(c->GetURL(), "");
    EXPECT_EQ(c->GetVolume(), 100) << "the volume is stored without a channel";
    EXPECT_EQ(c->ChannelInfo.freq, 0u);
    EXPECT_EQ(c->ChannelInfo.flags, 0u);
    EXPECT_TRUE(site.timers.empty());
    EXPECT_EQ(site.invalidations, 0);
}

TEST_F(ChannelControl, RateIsAFactorOfTheLoadedRateTruncatedToWholeHertz) {
    auto c = NewControl();
    ASSERT_EQ(c->SetURL(Sound("rate.wav", 20000), kVariantFalse, kVariantFalse), 0);
    EXPECT_EQ(c->GetRate(), 1.0f);

    c->SetRate(0.5f);
    EXPECT_EQ(c->ChannelInfo.freq, 22050u);
    EXPECT_EQ(c->GetRate(), 0.5f);
    // Play has not been called in this test: SetRate itself sets the channel going.
    EXPECT_EQ(BASS_ChannelIsActive(c->m_channel), DWORD(BASS_ACTIVE_PLAYING)) << "it plays";
    Render(1000);
    // 1000 output frames at 22050 Hz use up 500 source frames, which is 2000 bytes.
    EXPECT_EQ(BASS_ChannelGetPosition(c->m_channel), 500u * 4) << "at half speed";

    // 44100 * 1.00001 is about 44100.44. The fraction is dropped, so the rate reads back as
    // exactly 1.0.
    c->SetRate(1.00001f);
    EXPECT_EQ(c->ChannelInfo.freq, 44100u);
    EXPECT_EQ(c->GetRate(), 1.0f);
    Render(1000);
    EXPECT_EQ(BASS_ChannelGetPosition(c->m_channel), 1500u * 4);
}

TEST_F(ChannelControl, SetTimeMovesTheChannelButNotTheSequencer) {
    auto c = NewControl();
    const std::string sound = Sound("time.wav", 3 * kRate);
    BeatMap(sound, EvenBeats(16));
    ASSERT_EQ(c->SetURL(sound, kVariantTrue, kVariantFalse), 0);
    // Step and sync are noted before the move, to show afterwards that SetTime changed neither.
    const uint16_t step = c->nCurrentStep.load();
    const DWORD sync = c->hSync.load();
    EXPECT_EQ(c->GetEndTime(), 1800);

    c->SetTime(600);
    // 600 units are one second: 44100 frames, or 176400 bytes.
    EXPECT_EQ(BASS_ChannelGetPosition(c->m_channel), QWORD(kRate) * 4) << "one second in";
    const LONG time = c->GetTime();
    // Converting the byte position back to whole units may lose one, so 599 passes too.
    EXPECT_TRUE(time == 600 || time == 599) << time;
    EXPECT_EQ(c->nCurrentStep.load(), step);
    EXPECT_EQ(c->hSync.load(), sync);
}

TEST_F(ChannelControl, LoopingFlagIsPassedToTheLibrary) {
    auto c = NewControl();
    ASSERT_EQ(c->SetURL(Sound("flag.wav", 3000), kVariantFalse, kVariantFalse), 0);
    c->SetIsLooping(kVariantTrue);
    EXPECT_EQ(c->GetIsLooping(), kVariantTrue);
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(c->m_channel, &info));
    EXPECT_EQ(info.flags & BASS_SAMPLE_LOOP, DWORD(BASS_SAMPLE_LOOP));
    c->Play();
    // The sound was loaded as not looping, so the wrap after frame 2999 comes from the flag set
    // above.
    EXPECT_EQ(FirstDifference(Render(4000), Expected().Run(0, 3000).Run(0, 1000).Frames()), "");

    c->SetIsLooping(kVariantFalse);
    EXPECT_EQ(c->GetIsLooping(), kVariantFalse);
    ASSERT_TRUE(BASS_ChannelGetInfo(c->m_channel, &info));
    EXPECT_EQ(info.flags & BASS_SAMPLE_LOOP, 0u);
}

// gain(k) of a linear fade over kFadeFrames output frames.
void ExpectFade(const std::vector<int16_t>& left, double from, double to, const char* what) {
    // The frames checked are 0, 1, 5512, 11025 and 22049, so `left` must hold at least kFadeFrames
    // samples.
    for (int64_t k : {int64_t(0), int64_t(1), kFadeFrames / 4, kFadeFrames / 2, kFadeFrames - 1}) {
        // For a fade from 0 to 1, frame 11025 should be 8000 and frame 22049 about 15999.3. The
        // end value itself is due one frame after the fade.
        const double want = kLevel * (from + (to - from) * double(k) / double(kFadeFrames));
        EXPECT_NEAR(left[size_t(k)], want, 1.0) << what << ", frame " << k;
    }
}

TEST_F(ChannelControl, bSlideFadesInAtPlayAndOutAtStop) {
    auto c = NewControl();
    c->bSlide = TRUE;
    c->bTalaTimer = TRUE;
    ASSERT_EQ(c->SetURL(Level("level.wav", 5 * kRate), kVariantFalse, kVariantFalse), 0);

    c->Play();
    EXPECT_EQ(site.timers.count(COrvexCtrl::kRepaintTimerId), 1u);
    // The 100 extra frames lie beyond the fade, so the last sample shows the gain it settles at.
    std::vector<int16_t> left = Left(size_t(kFadeFrames + 100));
    ExpectFade(left, 0.0, 1.0, "fade in");
    EXPECT_EQ(left.back(), kLevel);

    // With bSlide the channel sounds on through the fade, so it is checked for having stopped only
    // after the fade is rendered.
    c->Stop();
    EXPECT_EQ(site.invalidations, 1);
    EXPECT_TRUE(site.timers.empty()) << "Stop ends the repaint timer";
    left = Left(size_t(kFadeFrames + 100));
    ExpectFade(left, 1.0, 0.0, "fade out");
    EXPECT_EQ(left.back(), 0);
    EXPECT_NE(BASS_ChannelIsActive(c->m_channel), DWORD(BASS_ACTIVE_PLAYING));

    // No longer playing: Play fades in from silence again.
    c->Play();
    ExpectFade(Left(size_t(kFadeFrames)), 0.0, 1.0, "second fade in");
}

TEST_F(ChannelControl, PlayOnAPlayingChannelNeitherSilencesNorFades) {
    auto c = NewControl();
    c->bSlide = TRUE;
    ASSERT_EQ(c->SetURL(Level("twice.wav", 2 * kRate), kVariantFalse, kVariantFalse), 0);
    c->Play();
    std::vector<int16_t> left = Left(100);
    // A fade restarted here would lag by 100 frames: at frame 11025 the level would be about 7927
    // instead of 8000, well outside the tolerance of 1.
    c->Play();
    const std::vector<int16_t> rest = Left(size_t(kFadeFrames));
    left.insert(left.end(), rest.begin(), rest.end());
    ExpectFade(left, 0.0, 1.0, "one fade across both calls");
    EXPECT_EQ(left.back(), kLevel);
}

TEST_F(ChannelControl, StopWithoutbSlidePausesAtOnceAndPlayGoesOn) {
    auto c = NewControl();
    ASSERT_EQ(c->SetURL(Sound("pause.wav", 10000), kVariantFalse, kVariantFalse), 0);
    c->Play();
    std::vector<int64_t> got = Render(700);
    c->Stop();
    EXPECT_EQ(FirstDifference(Render(300), Expected().Silence(300).Frames()), "");
    c->Play();
    const std::vector<int64_t> rest = Render(500);
    got.insert(got.end(), rest.begin(), rest.end());
    // 700 frames before the pause and 500 after it join into frames 0 to 1199, so the pause
    // neither skips nor repeats any.
    EXPECT_EQ(FirstDifference(got, Expected().Run(0, 1200).Frames()), "");
}

TEST_F(ChannelControl, SetVolumeActsAtOnceAndTheVolumePropertyOnlyStores) {
    auto c = NewControl();
    ASSERT_EQ(c->SetURL(Level("volume.wav", kRate), kVariantFalse, kVariantFalse), 0);
    c->Play();
    EXPECT_EQ(Left(10).back(), kLevel) << "a new stream plays at full volume";
    c->SetVolume(128);
    // Full volume is 256, so 128 halves 16000 to 8000.
    EXPECT_EQ(Left(10).back(), kLevel / 2);
    ASSERT_TRUE(c->PutProperty("volume", Variant::Short(64)).Ok());
    // Had the property reached the channel, 64 of 256 would give 4000 here.
    EXPECT_EQ(Left(10).back(), kLevel / 2);
    EXPECT_EQ(c->GetVolume(), 64);
}

TEST_F(ChannelControl, InitBassFailsWhileTheDeviceIsOpenAndLeavesTheConfigurationAlone) {
    auto c = NewControl(); // opens the device, full volume 256
    // A maximum other than 256 reveals whether the failing initBass writes its own.
    BASS_SetConfig(BASS_CONFIG_MAXVOL, 100);
    EXPECT_EQ(c->initBass(), kVariantFalse);
    ASSERT_EQ(c->SetURL(Level("config.wav", kRate), kVariantFalse, kVariantFalse), 0);
    c->SetVolume(50);
    c->Play();
    // 50 of 100 gives 8000. Against a maximum of 256 it would be 3125.
    EXPECT_EQ(Left(10).back(), kLevel / 2) << "full volume is still 100";
}

TEST_F(ChannelControl, AfterFreeBassTheStaleChannelIsRefusedAndANewDeviceWorks) {
    auto c = NewControl();
    ASSERT_EQ(c->SetURL(Sound("stale.wav", 5000), kVariantTrue, kVariantFalse), 0);
    c->Play();
    const DWORD channel = c->m_channel;
    c->freeBass();
    // The handle stays nonzero, so the calls below do not take the path for a control without a
    // channel.
    EXPECT_EQ(c->m_channel, channel);
    EXPECT_EQ(audio::OutputRate(), 0u);
    // Every method passes the old handle on; the library refuses it.
    c->Play();
    // These calls have no expectations of their own. The test is that they return and that a new
    // device can still be opened and played.
    c->Stop();
    c->SetRate(0.5f);
    c->SetTime(100);
    c->SetIsLooping(kVariantFalse);
    c->SetVolume(10);
    c->GetTime();
    c->GetEndTime();

    audio::SelectOutput(audio::OutputKind::Offline);
    ASSERT_EQ(c->initBass(), kVariantTrue);
    // Numbering from 200000 keeps these frames distinct from the stale sound's 0 to 4999, so old
    // audio could not pass for new.
    ASSERT_EQ(c->SetURL(Sound("fresh.wav", 5000, kSecondSound), kVariantFalse, kVariantFalse), 0);
    c->Play();
    EXPECT_EQ(FirstDifference(Render(1000), Expected().Run(kSecondSound, 1000).Frames()), "");
}

} // namespace
} // namespace playbacktest
