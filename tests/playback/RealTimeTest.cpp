// Two controls on a real mixing thread (SDL's dummy driver pulls the mix in real time) while
// the host's thread loads, re-times, stops and plays them. Built to run under ThreadSanitizer.

#include "tests/playback/PlaybackFixture.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace playbacktest {
namespace {

using namespace std::chrono_literals;
using framework::kVariantFalse;
using framework::kVariantTrue;

constexpr int64_t kBeat = 441; // 10 ms
constexpr int kBeats = 16;

class RealTime : public RealDeviceTest {
protected:
    // How often the step of `c` changes while it plays, polled every millisecond: counted until
    // more than `enough` changes are seen or `period` has passed (a loaded machine may starve
    // the device's thread for a while; the steps must still go on).
    static int StepChanges(const COrvexCtrl& c, std::chrono::milliseconds period, int enough = 3) {
        int changes = 0;
        uint16_t last = c.nCurrentStep.load();
        const auto end = std::chrono::steady_clock::now() + period;
        while (changes <= enough && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(1ms);
            const uint16_t now = c.nCurrentStep.load();
            changes += now != last;
            last = now;
        }
        return changes;
    }
};

TEST_F(RealTime, HostThreadWorksTheControlsWhileTheMixerStepsThem) {
    std::vector<std::string> sounds;
    for (int i = 0; i < 3; ++i) {
        sounds.push_back(Sound("rt" + std::to_string(i) + ".wav", kBeats * kBeat, i * 50000));
        BeatMap(sounds.back(), EvenBeats(kBeats));
    }
    auto a = NewControl();
    auto b = NewControl();
    ASSERT_NE(audio::OutputRate(), 0u) << "the dummy device is open";
    b->bSlide = TRUE;
    for (auto* c : {a.get(), b.get()}) {
        c->propSpeed = 1.0f;
        ASSERT_EQ(c->SetURL(sounds[0], kVariantTrue, kVariantFalse), 0);
        c->Play();
    }
    EXPECT_GT(StepChanges(*a, 3000ms), 3) << "the mixing thread steps the slices";

    const float speeds[] = {0.5f, 1.25f, 0.75f, 0.0f, 1.0f};
    const auto end = std::chrono::steady_clock::now() + 1200ms;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        COrvexCtrl& c = round % 2 ? *b : *a;
        switch (round % 5) {
        case 0:
            c.propSpeed = speeds[round % 4];
            ASSERT_EQ(c.SetURL(sounds[size_t(round) % sounds.size()], kVariantTrue,
                               round % 3 ? kVariantTrue : kVariantFalse),
                      0);
            c.Play();
            break;
        case 1:
            c.propSpeedCurrent.store(speeds[size_t(round) % 5]);
            break;
        case 2:
            c.Stop();
            break;
        case 3:
            c.Play();
            break;
        case 4:
            // Back to the start: the step's sync still lies ahead. (A move past it would end
            // the sequencing, as SetTime leaves the sync where it is.)
            c.SetTime(0);
            c.SpeedFactor();
            break;
        }
        EXPECT_LT(c.nCurrentStep.load(), c.nGridSteps);
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 7));
    }

    std::this_thread::sleep_for(600ms); // any fade-out under way has stopped its channel
    // A fresh load of each: where the stress left a channel (SetTime may have put it a whole
    // pass before its step's sync) says nothing about whether the mixer still steps slices.
    for (auto* c : {a.get(), b.get()}) {
        c->propSpeed = 1.0f;
        ASSERT_EQ(c->SetURL(sounds[0], kVariantTrue, kVariantFalse), 0);
        c->Play();
        EXPECT_NE(c->m_channel, 0u);
        EXPECT_EQ(BASS_ChannelIsActive(c->m_channel), DWORD(BASS_ACTIVE_PLAYING));
    }
    for (auto* c : {a.get(), b.get()})
        EXPECT_GT(StepChanges(*c, 3000ms), 3) << "syncs still fire after the stress";
}

TEST_F(RealTime, JoinsSliceEndsAndTranspositionChangeWhileTheMixerShapesEveryStep) {
    const std::string sound = Sound("shaped.wav", kBeats * kBeat);
    BeatMap(sound, EvenBeats(kBeats));
    auto a = NewControl();
    auto b = NewControl();
    ASSERT_NE(audio::OutputRate(), 0u) << "the dummy device is open";
    for (auto* c : {a.get(), b.get()}) {
        c->propSpeed = 1.25f;
        c->WindowCreated();
        c->bTalaTimer = TRUE;
        ASSERT_EQ(c->SetURL(sound, kVariantTrue, kVariantFalse), 0);
        c->Play();
    }
    const short fades[] = {0, 5, 50, -4, 200};
    const short ends[] = {0, 1, 2, 7, -1};
    const LONG cents[] = {0, 300, -1200, 1200, 5000, -250};
    const float speeds[] = {0.5f, 1.25f, 1.5f, 0.75f, 1.0f};
    gfx::Bitmap window(400, 40);
    const auto end = std::chrono::steady_clock::now() + 1200ms;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        COrvexCtrl& c = round % 2 ? *b : *a;
        c.nJoinFadeMs.store(fades[size_t(round) % 5]);
        c.nSliceEnd.store(ends[size_t(round / 2) % 5]);
        c.nTransposeCents.store(cents[size_t(round) % 6]);
        c.propSpeedCurrent.store(speeds[size_t(round / 3) % 5]);
        if (round % 11 == 0)
            c.SetRate(round % 22 ? 1.0f : 0.8f);
        if (round % 17 == 0) { // a mono load takes the phase of the step heard
            ASSERT_EQ(c.SetURL(sound, kVariantTrue, kVariantTrue), 0);
        }
        c.Play();
        gfx::Surface target(window);
        c.Paint(target, {0, 0, 400, 40});
        EXPECT_LT(c.nCurrentStep.load(), c.nGridSteps);
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 5));
    }
    for (auto* c : {a.get(), b.get()})
        EXPECT_GT(StepChanges(*c, 3000ms), 3) << "the shaped steps go on";
}

} // namespace
} // namespace playbacktest
