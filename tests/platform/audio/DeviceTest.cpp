// The default output device through SDL, on SDL's dummy driver: a real mixing thread at real
// pace. Syncs run on that thread, and removing a sync or freeing a stream on another thread
// waits for a running callback and stops later ones.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/platform/audio/SyncCallbacks.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace audiotest {
namespace {

using namespace std::chrono_literals;

class DummyDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL takes its driver from the environment when audio starts, so this has to come before
        // BASS_Init.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::SelectOutput(audio::OutputKind::Default);
        ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        BASS_SetConfig(BASS_CONFIG_MAXVOL, 256);
    }
    void TearDown() override {
        BASS_Free();
        // The callbacks hold references to locals of the test that has ended. They are dropped
        // after BASS_Free, when the mixing thread is no longer there to call them.
        SyncSlots().fill(nullptr);
    }
    HSTREAM Open(int64_t frames, DWORD flags) {
        const std::string path = dir_.File("s" + std::to_string(files_++) + ".wav");
        testsupport::WriteWav(path, {}, testsupport::TimeCode(frames, 2));
        return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags);
    }
    // Polls once a millisecond and gives up after five seconds, so a condition that stays false
    // fails the test instead of hanging it.
    template <typename Done> static bool WaitFor(Done done) {
        for (auto until = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(1ms))
            if (done())
                return true;
        return false;
    }

    testsupport::TempDir dir_;
    int files_ = 0;
};

// A plain TEST, because the fixture's SetUp demands a successful BASS_Init. The driver name set
// here stays in the process; DummyDevice sets its own again before each of its tests.
TEST(OutputDevice, NoDeviceMeansBassInitFails) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    audio::SelectOutput(audio::OutputKind::Default);
    EXPECT_FALSE(BASS_Init(1, kRate, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    EXPECT_EQ(audio::OutputRate(), 0u);
    EXPECT_FALSE(BASS_Free()) << "nothing was opened";
}

TEST_F(DummyDevice, PlaysAtRealPaceAndReportsWhatIsHeard) {
    EXPECT_EQ(audio::OutputRate(), kRate);
    int16_t out[8];
    EXPECT_EQ(audio::RenderOutput(out, 4), 0u) << "a real device is not rendered by the host";
    const HSTREAM s = Open(kRate * 10, 0);
    // Written on the mixing thread and read on this one, hence atomic.
    std::atomic<std::thread::id> syncThread{};
    SyncSlots()[0] = [&](HSYNC, DWORD) { syncThread = std::this_thread::get_id(); };
    SetSync(s, 2000 * 4, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(s), 1u);
    // 44100 / 4 * 4 is 44100 bytes, a quarter of a second. That is well past the sync at byte
    // 8000, so its callback has run by the time the thread is checked.
    ASSERT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(s) >= kRate / 4 * 4; }));
    // A second of sound is 4 * 44100 = 176400 bytes. The comparison below allows 0.05 s on top of
    // the wall time.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Heard position runs behind wall time, never ahead of it.
    EXPECT_LE(double(BASS_ChannelGetPosition(s)) / (4.0 * kRate), seconds + 0.05);
    // A default id belongs to no thread, so this line proves that the callback ran and the next
    // that it ran elsewhere.
    EXPECT_NE(syncThread.load(), std::thread::id{});
    EXPECT_NE(syncThread.load(), std::this_thread::get_id());

    ASSERT_TRUE(BASS_ChannelPause(s));
    const QWORD paused = BASS_ChannelGetPosition(s);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(BASS_ChannelGetPosition(s), paused);
    // A position set during a pause has to read back at once, with no block mixed in between.
    ASSERT_TRUE(BASS_ChannelSetPosition(s, 4 * kRate * 5));
    EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD(4 * kRate * 5));
}

// After a jump the heard position follows the jump, not the distance the reader travelled.
TEST_F(DummyDevice, HeardPositionIsRightAcrossJumps) {
    const HSTREAM s = Open(kRate * 20, 0);
    // The sync lies 0.1 s into the sound and jumps to the ten second mark, far enough away that a
    // reading from before the jump cannot be taken for one after it.
    SyncSlots()[0] = [](HSYNC sync, DWORD channel) {
        BASS_ChannelSetPosition(channel, 4 * kRate * 10);
        BASS_ChannelRemoveSync(channel, sync);
    };
    SetSync(s, 4 * 4410, 0);
    BASS_ChannelPlay(s, FALSE);
    QWORD last = 0;
    bool monotonicBefore = true;
    ASSERT_TRUE(WaitFor([&] {
        const QWORD p = BASS_ChannelGetPosition(s);
        if (p < 4 * kRate * 10)
            monotonicBefore = monotonicBefore && p >= last && p <= 4 * 4410;
        last = p;
        // Waits until 2000 frames, about 45 ms, beyond the target are heard, so that readings on
        // both sides of the jump are covered.
        return p > 4 * kRate * 10 + 4 * 2000;
    }));
    EXPECT_TRUE(monotonicBefore) << "before the jump the position climbs to the sync, no further";
    EXPECT_LT(BASS_ChannelGetPosition(s), QWORD(4 * kRate * 11));
}

TEST_F(DummyDevice, AfterAPauseThePositionGoesOnFromWhereItStopped) {
    const HSTREAM s = Open(kRate * 20, 0);
    BASS_ChannelPlay(s, FALSE);
    std::this_thread::sleep_for(300ms);
    BASS_ChannelPause(s);
    const QWORD paused = BASS_ChannelGetPosition(s);
    std::this_thread::sleep_for(500ms);
    BASS_ChannelPlay(s, FALSE);
    const auto resumed = std::chrono::steady_clock::now();
    QWORD furthest = 0;
    // A hundred readings over at least 50 ms catch a position that leaps ahead for a moment, which
    // a single reading could miss.
    for (int i = 0; i < 100; ++i) {
        furthest = std::max(furthest, BASS_ChannelGetPosition(s));
        std::this_thread::sleep_for(500us);
    }
    const double played =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
    // What has played since the resume and a block or two of buffering, not the pause's half
    // second on top.
    EXPECT_LT(furthest, paused + QWORD((played + 0.1) * 4 * kRate));
}

TEST_F(DummyDevice, InsideACallbackThePositionIsTheReaders) {
    const HSTREAM s = Open(kRate * 20, 0);
    std::atomic<QWORD> seen{0};
    SyncSlots()[0] = [&seen](HSYNC sync, DWORD channel) {
        seen = BASS_ChannelGetPosition(channel);
        BASS_ChannelRemoveSync(channel, sync);
    };
    SetSync(s, 4 * kRate / 2, 0);
    BASS_ChannelPlay(s, FALSE);
    // Zero stands for "not called yet"; the sync lies at byte 88200, so a real reading differs
    // from it.
    ASSERT_TRUE(WaitFor([&] { return seen.load() != 0; }));
    // Exact equality, because the callback sees the reader standing on the sync and not the heard
    // position, which lags by the buffered blocks.
    EXPECT_EQ(seen.load(), QWORD(4 * kRate / 2));
}

// Pauses long enough for the device to sleep, ended at any moment of its closing, while
// another thread reads what the host reads: every play is heard, every pause holds.
TEST_F(DummyDevice, APlayThatMeetsTheDeviceGoingToSleepIsHeard) {
    const HSTREAM s = Open(kRate * 60, 0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            BASS_ChannelGetPosition(s);
            BASS_ChannelIsActive(s);
            std::this_thread::sleep_for(2ms);
        }
    });
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pauseMs(800, 2400);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
        const QWORD from = BASS_ChannelGetPosition(s);
        ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
        EXPECT_TRUE(WaitFor([&] { return BASS_ChannelGetPosition(s) > from + 4 * 2048; }))
            << "the play is not heard";
        ASSERT_TRUE(BASS_ChannelPause(s));
        const QWORD paused = BASS_ChannelGetPosition(s);
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(BASS_ChannelGetPosition(s), paused);
    }
    done = true;
    reader.join();
}

// Two ways to stop a callback that must give the same guarantee: removing its sync, or freeing the
// whole stream.
struct StopCase {
    const char* name;
    bool freeStream;
};

TEST_F(DummyDevice, NoCallbackRunsOnceRemoveSyncOrStreamFreeHasReturned) {
    for (const StopCase& c : {StopCase{"remove sync", false}, StopCase{"free stream", true}}) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            // A 10 ms loop with a sync in it whose callback lingers for 3 ms, so that the
            // removal often meets it running.
            const HSTREAM s = Open(441, BASS_SAMPLE_LOOP);
            std::atomic<bool> inside{false};
            std::atomic<int> calls{0};
            SyncSlots()[0] = [&](HSYNC, DWORD) {
                inside = true;
                ++calls;
                const auto until = std::chrono::steady_clock::now() + 3ms;
                while (std::chrono::steady_clock::now() < until) {
                }
                inside = false;
            };
            const HSYNC sync = SetSync(s, 100 * 4, 0);
            BASS_ChannelPlay(s, FALSE);
            // Each round waits for one more call than the last, so the sync is known to be firing
            // before it is stopped.
            ASSERT_TRUE(WaitFor([&] { return calls > 2 + round; }));
            // 0 to 2.8 ms over the five rounds, spread across the 3 ms the callback lingers, so
            // the stop meets it at different points.
            std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
            if (c.freeStream)
                ASSERT_TRUE(BASS_StreamFree(s));
            else
                ASSERT_TRUE(BASS_ChannelRemoveSync(s, sync));
            // The stopping call must have waited for a running callback, so none may be inside
            // now.
            EXPECT_FALSE(inside.load());
            const int after = calls;
            // 60 ms is about six passes of the 10 ms loop, enough for a sync that survived to show
            // up in the count.
            std::this_thread::sleep_for(60ms);
            EXPECT_EQ(calls.load(), after);
            // Ends the stream whose sync alone was removed. After the other case the handle is
            // already freed and the result is ignored.
            BASS_StreamFree(s);
        }
    }
}

// SDL's disk driver: every block the device asks for is written to a file, at a real device's
// pace; a device opened again writes the file anew.
class DiskDevice : public DummyDevice {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", heardFile_.c_str(), 1);
        audio::SelectOutput(audio::OutputKind::Default);
        ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        BASS_SetConfig(BASS_CONFIG_MAXVOL, 256);
    }
    void TearDown() override {
        DummyDevice::TearDown();
        unsetenv("SDL_DISKAUDIOFILE");
    }
    std::vector<int16_t> Heard() const {
        std::ifstream raw(heardFile_, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(raw), {}};
        std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
        if (!samples.empty()) // the device opened again has just begun the file anew
            std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
        return samples;
    }
    // Waits until the device has written nothing for a second: true once it has, false when
    // it goes on writing.
    bool DeviceFallsSilent() const {
        size_t size = Heard().size();
        auto still = std::chrono::steady_clock::now();
        for (auto until = still + 30s; std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(50ms);
            const size_t now = Heard().size();
            if (now != size) {
                size = now;
                still = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - still >= 1s) {
                return true;
            }
        }
        return false;
    }
    // The first stereo frame of `heard` that is not silence, or -1.
    static int64_t FirstSounding(const std::vector<int16_t>& heard) {
        for (size_t i = 0; i + 1 < heard.size(); i += 2)
            if (heard[i] != 0 || heard[i + 1] != 0)
                return int64_t(i / 2);
        return -1;
    }

    std::string heardFile_ = dir_.File("heard.raw");
};

// With nothing to play the device is not fed at all (a device fed silence wakes the machine at
// every period); a play opens it again with the sound at once, every frame of it in order.
TEST_F(DiskDevice, WhileNothingPlaysTheDeviceIsClosedAndAPlayStartsTheSoundAtOnce) {
    constexpr int64_t kFrames = kRate / 2;
    const HSTREAM s = Open(kFrames, 0);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(DeviceFallsSilent()) << "the device is fed while nothing plays";
    const size_t before = Heard().size() / 2;
    ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
    ASSERT_TRUE(WaitFor([&] { return FirstSounding(Heard()) >= 0; }));
    ASSERT_TRUE(DeviceFallsSilent()) << "the device is fed once the sound has ended";
    const std::vector<int16_t> heard = Heard();
    const int64_t first = FirstSounding(heard);
    // The device opened anew: the sound within its first two blocks, not after the silence
    // written before.
    EXPECT_LT(first, 2 * 1024) << before << " frames were written before the play";
    ASSERT_GE(int64_t(heard.size() / 2), first + kFrames);
    int64_t wrong = 0;
    for (int64_t f = 0; f < kFrames; ++f)
        wrong += testsupport::TimeCodeFrame(heard[size_t(2 * (first + f))],
                                            heard[size_t(2 * (first + f) + 1)]) != f;
    EXPECT_EQ(wrong, 0) << "frames of the sound heard out of place";
}

} // namespace
} // namespace audiotest
