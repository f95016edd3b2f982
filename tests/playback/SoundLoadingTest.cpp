// SetURL end to end: the loop length, where playing starts (step 0, a clicked point, the carried
// cycle phase), sounds that are not variable, the MP3 expansion and a failed load.

#include "tests/playback/PlaybackFixture.h"

#include "platform/audio/SoundSharing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace playbacktest {
namespace {

using framework::kVariantFalse;
using framework::kVariantTrue;
using framework::Variant;

constexpr int64_t kBeat = 1000;
constexpr int kBeats = 16;
constexpr int64_t kLength = kBeats * kBeat;
constexpr int64_t kThreeSeconds = 3 * kRate;

class SoundLoading : public PlaybackTest {
protected:
    std::string SixteenBeats(const std::string& name, int64_t first = 0) {
        const std::string sound = Sound(name, kLength, first);
        BeatMap(sound, EvenBeats(kBeats));
        return sound;
    }
};

struct FixedLoopCase {
    const char* name;
    bool loop;
    double sampleLength;
    double samples;
    int64_t loopFrames; // 0: plays once
    double sampleLengthAfter;
};

// Without companion files the sound is one step of nLoopBytes, looped at that length.
TEST_F(SoundLoading, ASoundThatIsNotVariableLoopsAtItsLoopLength) {
    const FixedLoopCase cases[] = {
        {"looping, the whole sound", true, 0.0, 0.0, kThreeSeconds, 0.0},
        {"not looping: once, then silence", false, 0.0, 0.0, 0, 0.0},
        {"SampleLength of two seconds, halved to one", true, 600.0, 0.0, kRate, 300.0},
        {"nSamples 88200, whatever SampleLength holds", true, 900.0, 88200.0, 2 * kRate, 450.0},
    };
    const std::string sound = Sound("plain.wav", kThreeSeconds);
    auto c = NewControl();
    for (const FixedLoopCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        c->SampleLength = fc.sampleLength;
        c->nSamples = fc.samples;
        const DWORD syncBefore = c->hSync.load();
        ASSERT_EQ(c->SetURL(sound, fc.loop ? kVariantTrue : kVariantFalse, kVariantFalse), 0);
        EXPECT_EQ(c->IsVariable(), kVariantFalse);
        EXPECT_EQ(c->GetIsLooping(), fc.loop ? kVariantTrue : kVariantFalse);
        EXPECT_EQ(c->SampleLength, fc.sampleLengthAfter);
        EXPECT_EQ(c->hSync.load() != syncBefore, fc.loop) << "a sync only when looping";
        const int64_t loopFrames = fc.loopFrames != 0 ? fc.loopFrames : kThreeSeconds;
        EXPECT_EQ(c->nLoopBytes, 4 * loopFrames);
        EXPECT_EQ(c->GetEndTime(), loopFrames * 600 / kRate);

        c->Play();
        const size_t frames = size_t(2 * kThreeSeconds + 1000);
        Expected want;
        if (fc.loopFrames == 0)
            want.Run(0, kThreeSeconds).Silence(int64_t(frames) - kThreeSeconds);
        else
            while (want.Size() < frames)
                want.Run(0, std::min<int64_t>(fc.loopFrames, int64_t(frames - want.Size())));
        EXPECT_EQ(FirstDifference(Render(frames), want.Frames()), "");
        c->Stop();
    }
}

struct StartCase {
    const char* name;
    float startFraction;
    int step;
};

// A click chooses the first beat at or after it; at or below 0.1 (the float the display
// compares with) it is no start point at all, and a click in the last beat starts the next pass.
TEST_F(SoundLoading, PlayingStartsAtTheFirstBeatAtOrAfterTheClickedPoint) {
    const StartCase cases[] = {
        {"half-way", 0.5f, 8},
        {"just past beat 8", 0.53f, 9},
        {"in the last beat", 0.97f, 0},
        {"at 0.1", 0.1f, 0},
        {"just past 0.1", std::nextafter(0.1f, 1.0f), 2},
    };
    const std::string sound = SixteenBeats("start.wav");
    auto c = NewControl();
    for (const StartCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        c->StartFraction = sc.startFraction;
        c->propSpeed = 0.5f;
        ASSERT_EQ(c->SetURL(sound, kVariantTrue, kVariantFalse), 0);
        EXPECT_EQ(c->nCurrentStep.load(), sc.step);
        c->Play();
        Expected want = EvenSteps(500, sc.step, kBeats, kBeat, kLength);
        want.Then(EvenSteps(500, 0, kBeats, kBeat, kLength));
        EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
        c->Stop();
    }
}

struct PhaseCase {
    const char* name;
    float speed;        // of both sounds
    short oldLoops;     // nLoops when the old sound was loaded
    int64_t oldFrames;  // rendered of the old sound before the switch
    int64_t startFrame; // where the new sound starts
    int firstFullStep;  // the first step after the one it starts in
};

// The new sound takes up the cycle where the old one was; its first step still ends where that
// step always ends.
TEST_F(SoundLoading, WithbMonoTheNewSoundCarriesOnTheCyclePhase) {
    const PhaseCase cases[] = {
        // 8.5 beats of 16: the search ends at step 9, steps back to 8, and starts 500 frames
        // into it.
        {"half-way through beat 8", 1.0f, 1, 8500, 8500, 9},
        // At half speed the old sound was 250 of 500 frames into step 8, the same point of the
        // cycle: the new one plays the remaining 250.
        {"the same point at half speed", 0.5f, 1, 8 * 500 + 250, 8250, 9},
        // Two cycles in the old pass, 0.75 of it reached: 1.5 cycles, half-way through the new
        // pass of one cycle.
        {"two cycles to one", 1.0f, 2, 12000, 8000, 8},
    };
    auto c = NewControl();
    for (const PhaseCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        c->propSpeed = pc.speed;
        c->nLoops = pc.oldLoops;
        ASSERT_EQ(c->SetURL(SixteenBeats("old.wav"), kVariantTrue, kVariantFalse), 0);
        c->Play();
        Render(size_t(pc.oldFrames));
        c->nLoops = 1;
        ASSERT_EQ(c->SetURL(SixteenBeats("new.wav", kSecondSound), kVariantTrue, kVariantTrue), 0);
        c->Play();
        const int64_t stepFrames = int64_t(pc.speed * kBeat);
        const int64_t rest = (pc.firstFullStep - 1) * kBeat + stepFrames - pc.startFrame;
        Expected want;
        want.Run(kSecondSound + pc.startFrame, std::max<int64_t>(rest, 0));
        want.Then(EvenSteps(stepFrames, pc.firstFullStep, kBeats, kBeat, kLength, kSecondSound));
        want.Then(EvenSteps(stepFrames, 0, kBeats, kBeat, kLength, kSecondSound));
        EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
        c->Stop();
    }
}

TEST_F(SoundLoading, AFirstLoadWithbMonoStartsAtStepZero) {
    auto c = NewControl();
    c->propSpeed = 0.5f;
    ASSERT_EQ(c->SetURL(SixteenBeats("first.wav"), kVariantTrue, kVariantTrue), 0);
    EXPECT_EQ(c->nCurrentStep.load(), 0);
    c->Play();
    const Expected want = EvenSteps(500, 0, kBeats, kBeat, kLength).Repeat(2);
    EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
}

// Step 0 plays slice 2 here: the start is that slice's first frame, not a little before it.
TEST_F(SoundLoading, AFirstLoadWithbMonoStartsAtStepZerosOwnSlice) {
    auto c = NewControl();
    c->propSpeed = 1.0f;
    const std::string sound = Sound("ordered.wav", 4 * kBeat);
    BeatMap(sound, EvenBeats(4));
    BeatMap(sound, EvenBeats(4), "xp2");
    Companion(sound, "xp3", "100 2 3 0 1");
    ASSERT_EQ(c->SetURL(sound, kVariantTrue, kVariantTrue), 0);
    EXPECT_EQ(c->nCurrentStep.load(), 0);
    c->Play();
    const Expected want =
        Expected().Run(2 * kBeat, kBeat).Run(3 * kBeat, kBeat).Run(0, kBeat).Run(kBeat, kBeat);
    EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
}

TEST_F(SoundLoading, AShortUrlIsStoredAndTheSoundPlaysOn) {
    auto c = NewControl();
    c->propSpeed = 1.0f;
    const std::string sound = SixteenBeats("long.wav");
    const auto loaded =
        c->CallMethod("SetURL", {Variant::Text(sound), Variant::Bool(true), Variant::Bool(false)});
    ASSERT_TRUE(loaded.Ok()) << loaded.message;
    EXPECT_EQ(loaded.value.GetShort(), 0);
    c->Play();
    std::vector<int64_t> got = Render(3000);

    const auto shortOne =
        c->CallMethod("SetURL", {Variant::Text("a.w"), Variant::Bool(true), Variant::Bool(false)});
    ASSERT_TRUE(shortOne.Ok());
    EXPECT_EQ(shortOne.value.GetShort(), 0);
    EXPECT_EQ(c->CallMethod("GetURL", {}).value.GetText(), "a.w");
    const std::vector<int64_t> rest = Render(kLength);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(FirstDifference(got, Expected().Run(0, kLength).Run(0, 3000).Frames()), "");
}

// Reads a 16-bit WAV's samples (after its 44-byte header).
std::vector<int16_t> WavData(const std::string& path) {
    const std::string bytes = testsupport::ReadFile(path);
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// Everything a decoding stream of `path` delivers.
std::vector<int16_t> Decoded(const std::string& path) {
    const HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_NE(s, 0u);
    std::vector<int16_t> all;
    int16_t buffer[4096];
    while (s != 0 && BASS_ChannelIsActive(s)) {
        const DWORD n = BASS_ChannelGetData(s, buffer, sizeof buffer);
        if (n == DWORD(-1))
            break;
        all.insert(all.end(), buffer, buffer + n / 2);
    }
    BASS_StreamFree(s);
    return all;
}

TEST_F(SoundLoading, AMissingWavIsExpandedFromItsMp3AtGainOne) {
    // A loud sine, so that the decoder clips and the -32768 rule shows.
    const std::string source = dir.File("source.wav");
    testsupport::WriteWav(source, {kRate, 2}, testsupport::Sine(kRate, 2, kRate, 440, 40000));
    const std::string mp3 = dir.File("song.mp3");
    ASSERT_EQ(std::system(("lame --quiet -b 192 '" + source + "' '" + mp3 + "'").c_str()), 0);
    const std::string wav = dir.File("song.wav");

    auto c = NewControl();
    c->propSpeed = 0.7f;
    EXPECT_EQ(c->SetURL(wav, kVariantTrue, kVariantFalse), 0);
    EXPECT_NE(c->m_channel, 0u);
    EXPECT_EQ(c->propSpeed, 0.7f);
    EXPECT_TRUE(site.messages.empty());
    ASSERT_TRUE(std::filesystem::exists(wav));

    std::vector<int16_t> want = Decoded(mp3);
    ASSERT_NE(std::count(want.begin(), want.end(), int16_t(-32768)), 0) << "the fixture clips";
    for (int16_t& s : want)
        if (s == -32768)
            s = -32767;
    const std::vector<int16_t> written = WavData(wav);
    EXPECT_EQ(written, want) << "gain 1.0: only -32768 changed";

    c->Play();
    const std::vector<int16_t> played = RenderSamples(2000);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), written.begin()));
}

// What the engine counted since `before`.
audio::SoundStatistics Since(const audio::SoundStatistics& before) {
    audio::SoundStatistics now = audio::GetSoundStatistics();
    now.liveSounds -= before.liveSounds;
    now.liveSampleBytes -= before.liveSampleBytes;
    now.mappedLoads -= before.mappedLoads;
    now.decodedLoads -= before.decodedLoads;
    now.sharedLoads -= before.sharedLoads;
    now.grownBuffers -= before.grownBuffers;
    return now;
}

// The expansion hands its samples over, so the load right after it reads nothing back; what
// that control plays is what a control playing the WAV from disk plays, to the byte.
TEST_F(SoundLoading, TheLoadAfterAnExpansionTakesItsSamplesAndPlaysWhatTheWavHolds) {
    // Loud enough that the decoder clips, so the lowest sample is raised in what is handed over.
    const std::string source = dir.File("loud.src.wav");
    testsupport::WriteWav(source, {kRate, 2}, testsupport::Sine(kRate, 2, kRate, 440, 40000));
    const std::string mp3 = dir.File("loud.mp3");
    ASSERT_EQ(std::system(("lame --quiet -b 192 '" + source + "' '" + mp3 + "'").c_str()), 0);
    const std::string wav = dir.File("loud.wav");
    const auto device = NewControl();         // keeps the library open while the others come and go
    constexpr size_t kFrames = 3 * kRate / 2; // past the end: the loop starts again

    auto expanding = NewControl();
    audio::SoundStatistics before = audio::GetSoundStatistics();
    ASSERT_EQ(expanding->SetURL(wav, kVariantTrue, kVariantFalse), 0);
    const audio::SoundStatistics expanded = Since(before);
    EXPECT_EQ(expanded.decodedLoads, 1u) << "the MP3, for the expansion";
    EXPECT_EQ(expanded.sharedLoads, 1u) << "the WAV: the samples handed over";
    EXPECT_EQ(expanded.mappedLoads, 0u) << "the WAV is not read back";
    EXPECT_EQ(expanded.liveSounds, 1u) << "the MP3's decoded copy went with its stream";
    const std::vector<int16_t> written = WavData(wav);
    ASSERT_NE(std::count(written.begin(), written.end(), int16_t(-32767)), 0)
        << "the fixture clips";
    EXPECT_EQ(std::count(written.begin(), written.end(), int16_t(-32768)), 0);
    expanding->Play();
    const std::vector<int16_t> handedOver = RenderSamples(kFrames);
    expanding.reset();
    EXPECT_EQ(Since(before).liveSounds, 0u);

    auto reading = NewControl();
    before = audio::GetSoundStatistics();
    ASSERT_EQ(reading->SetURL(wav, kVariantTrue, kVariantFalse), 0);
    const audio::SoundStatistics read = Since(before);
    EXPECT_EQ(read.mappedLoads, 1u);
    EXPECT_EQ(read.sharedLoads + read.decodedLoads, 0u);
    reading->Play();
    const std::vector<int16_t> fromDisk = RenderSamples(kFrames);
    EXPECT_TRUE(handedOver == fromDisk);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), fromDisk.begin()));
}

struct TwoControlsCase {
    const char* name;
    testsupport::WavEncoding encoding;
    bool mapped; // one mapping of the file, else one decoded buffer
};

// Two controls on one file hold one sound between them: it stays while either plays it and
// goes with the second.
TEST_F(SoundLoading, TwoControlsOnOneFileShareOneSound) {
    constexpr int64_t kFrames = 20000;
    std::vector<int16_t> samples;
    for (int64_t f = 0; f < kFrames; ++f)
        for (int ch = 0; ch < 2; ++ch)
            samples.push_back(testsupport::TimeCodeSample(f, ch));
    const TwoControlsCase cases[] = {
        {"16-bit", testsupport::WavEncoding::Pcm16, true},
        {"24-bit", testsupport::WavEncoding::Pcm24, false},
    };
    const auto device = NewControl();
    for (const TwoControlsCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string sound = dir.File(std::string("shared-") + tc.name + ".wav");
        testsupport::WriteWav(sound, {kRate, 2, tc.encoding}, samples);
        const audio::SoundStatistics before = audio::GetSoundStatistics();
        auto first = NewControl();
        auto second = NewControl();
        ASSERT_EQ(first->SetURL(sound, kVariantTrue, kVariantFalse), 0);
        ASSERT_EQ(second->SetURL(sound, kVariantTrue, kVariantFalse), 0);
        const audio::SoundStatistics held = Since(before);
        EXPECT_EQ(held.liveSounds, 1u);
        EXPECT_EQ(held.liveSampleBytes, uint64_t(kFrames) * 4);
        EXPECT_EQ(held.mappedLoads, tc.mapped ? 1u : 0u);
        EXPECT_EQ(held.decodedLoads, tc.mapped ? 0u : 1u);
        EXPECT_EQ(held.sharedLoads, 1u);

        const Expected once = Expected().Run(0, kFrames);
        first->Play();
        EXPECT_EQ(FirstDifference(Render(kFrames), once.Frames()), "");
        first.reset();
        EXPECT_EQ(Since(before).liveSounds, 1u) << "the second control still holds it";
        second->Play();
        EXPECT_EQ(FirstDifference(Render(kFrames), once.Frames()), "");
        second.reset();
        EXPECT_EQ(Since(before).liveSounds, 0u);
        EXPECT_EQ(Since(before).liveSampleBytes, 0u);
    }
}

TEST_F(SoundLoading, WithNeitherWavNorMp3TheLoadFailsOnce) {
    auto c = NewControl();
    c->propSpeed = 1.0f;
    ASSERT_EQ(c->SetURL(SixteenBeats("there.wav"), kVariantTrue, kVariantFalse), 0);
    c->Play();
    Render(100);

    c->bTalaTimer = TRUE;
    const std::string missing = dir.File("missing.wav");
    EXPECT_EQ(c->SetURL(missing, kVariantTrue, kVariantFalse), COrvexCtrl::kLoadFailed);
    EXPECT_EQ(site.messages, std::vector<std::string>{"Unable to load sound file."});
    EXPECT_EQ(c->m_channel, 0u);
    EXPECT_FALSE(std::filesystem::exists(missing));
    c->Play();
    EXPECT_TRUE(site.timers.empty()) << "Play does nothing without a channel";
    EXPECT_EQ(FirstDifference(Render(2000), Expected().Silence(2000).Frames()), "")
        << "the old stream was freed";
    EXPECT_EQ(c->GetRate(), 0.0f);
}

} // namespace
} // namespace playbacktest
