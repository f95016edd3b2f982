// A user-interface thread plays, pauses, seeks, sets and removes syncs and frees and reloads
// streams while sequencer syncs on a real mixing thread jump the channels, on SDL's dummy
// device and on the capture device driven by a render thread. Run under ThreadSanitizer.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace audiotest {
namespace {

// Each sync carries a user number that lets its callback tell whether it may still run: the
// sequencer's names a slot and the load it was set in, a marker's names its entry in the table of
// removed markers. A callback that comes too late adds to the violations, which the test reads
// once BASS_Free has returned and expects to be zero. The globals outlive a run, so each run
// resets what it counts.
constexpr int kSlots = 4;
constexpr DWORD kMarkerBase = 1000;
constexpr int kMarkers = 4096;
constexpr QWORD kSliceBytes = 300 * 4;

// What the mixing thread and the test thread share: atomics only, as the control does.
struct Slot {
    std::atomic<HSTREAM> stream{0};
    std::atomic<HSYNC> sync{0};
    // Counts the loads of this slot, so a callback can tell its own stream from a later one in the
    // same slot.
    std::atomic<DWORD> generation{0};
    std::atomic<int> firings{0};
};
std::array<Slot, kSlots> slots;
std::array<std::atomic<bool>, kMarkers> markerRemoved;
std::atomic<int> violations{0};
std::atomic<int> markerFirings{0};

// A slice sequencer like the control's: jump, drop the sync that fired, set the next one.
void Sequencer(HSYNC, DWORD channel, DWORD, DWORD user) {
    // The user number is generation * kSlots + slot: 14 means slot 2 in its third load, as 14 % 4
    // is 2 and 14 / 4 is 3.
    Slot& slot = slots[user % kSlots];
    if (user / kSlots != slot.generation)
        ++violations; // a callback of a stream already freed
    const int n = ++slot.firings;
    const QWORD length = BASS_StreamGetLength(channel);
    // Spreads the jumps over the sound and keeps them on whole stereo frames. The first firing
    // goes to byte 31676, frame 7919, if the sound is longer than that.
    const QWORD jump = (QWORD(n) * 7919 * 4) % length / 4 * 4;
    if (!BASS_ChannelSetPosition(channel, jump))
        BASS_ChannelSetPosition(channel, 0);
    BASS_ChannelRemoveSync(channel, slot.sync);
    // The next sync lies 300 frames after the jump, which keeps the chain going: the old one is
    // gone, so without it the sequencer would fall silent after one firing.
    slot.sync = BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, jump + kSliceBytes,
                                    &Sequencer, user);
}

void Marker(HSYNC, DWORD, DWORD, DWORD user) {
    ++markerFirings;
    if (markerRemoved[user - kMarkerBase])
        ++violations; // a callback of a sync already removed
}

struct StressCase {
    const char* name;
    audio::OutputKind kind;
};

// googletest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const StressCase& c, std::ostream* out) {
    *out << c.name;
}

class Stress : public ::testing::TestWithParam<StressCase> {};

TEST_P(Stress, EveryCallIsSafeWhileTheMixerJumps) {
    testsupport::TempDir dir;
    const std::string path = dir.File("loop.wav");
    testsupport::WriteWav(path, {}, testsupport::TimeCode(kRate, 2));
    // SDL reads the variable when its audio starts, so it must be set before BASS_Init, as must
    // the choice of output.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio::SelectOutput(GetParam().kind, dir.File("capture.wav"));
    ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    BASS_SetConfig(BASS_CONFIG_MAXVOL, 256);

    for (Slot& slot : slots) {
        slot.stream = 0;
        slot.firings = 0;
    }
    for (auto& removed : markerRemoved)
        removed = false;
    violations = 0;

    std::atomic<bool> stop{false};
    std::thread renderer;
    // SDL's device brings its own mixing thread. Otherwise nothing mixes until someone calls
    // RenderOutput, so this thread does.
    if (GetParam().kind != audio::OutputKind::Default) {
        renderer = std::thread([&] {
            std::vector<int16_t> block(2 * 512);
            while (!stop) {
                audio::RenderOutput(block.data(), 512);
                std::this_thread::yield();
            }
        });
    }

    auto load = [&](int k) {
        Slot& slot = slots[size_t(k)];
        if (HSTREAM old = slot.stream.exchange(0)) {
            EXPECT_TRUE(BASS_StreamFree(old));
        }
        // Raised only after the old stream is freed: a callback still running during
        // BASS_StreamFree matches its generation, and one that starts after the raise does not.
        const DWORD generation = ++slot.generation;
        const HSTREAM s = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
        ASSERT_NE(s, 0u);
        // Stored before the stream plays, so the first firing finds the handle that it has to
        // remove.
        slot.sync = BASS_ChannelSetSync(s, BASS_SYNC_POS | BASS_SYNC_MIXTIME, kSliceBytes,
                                        &Sequencer, generation * kSlots + DWORD(k));
        slot.stream = s;
        BASS_ChannelPlay(s, FALSE);
    };
    for (int k = 0; k < kSlots; ++k)
        load(k);

    std::mt19937 random(42);
    std::array<std::pair<HSTREAM, HSYNC>, kMarkers> markers{};
    int markerCount = 0;
    // A fixed number of calls, and at least a second of mixing.
    constexpr int kOperations = 4000;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int operations = 0;
    while (operations < kOperations || std::chrono::steady_clock::now() < until) {
        const int k = int(random() % kSlots);
        const HSTREAM s = slots[size_t(k)].stream;
        switch (random() % 10) {
        case 0:
            // One operation in 80 reloads a slot, about 50 times in 4000.
            if (random() % 8 == 0)
                load(k);
            break;
        case 1:
            BASS_ChannelPlay(s, FALSE);
            break;
        case 2:
            BASS_ChannelPause(s);
            break;
        case 3:
            BASS_ChannelSetPosition(s, QWORD(random() % kRate) * 4);
            break;
        case 4:
            BASS_ChannelSetAttributes(s, int(30000 + random() % 30000), int(random() % 257), -101);
            break;
        case 5:
            BASS_ChannelSlideAttributes(s, -1, random() % 2 ? 256 : -2, -101, 20);
            break;
        case 6:
            if (markerCount < kMarkers) {
                // The number is used up only if the sync is set. After a refusal the next marker
                // takes it, so each flag belongs to one sync.
                const DWORD user = kMarkerBase + DWORD(markerCount);
                const HSYNC h = BASS_ChannelSetSync(s, BASS_SYNC_POS | BASS_SYNC_MIXTIME,
                                                    QWORD(random() % kRate) * 4, &Marker, user);
                if (h)
                    markers[size_t(markerCount++)] = {s, h};
            }
            break;
        case 7:
            if (markerCount > 0) {
                const int m = int(random() % unsigned(markerCount));
                // Fails for a marker already removed or gone with its stream; the flag is set only
                // after a removal that succeeded.
                if (BASS_ChannelRemoveSync(markers[size_t(m)].first, markers[size_t(m)].second))
                    markerRemoved[size_t(m)] = true;
            }
            break;
        case 8:
            BASS_ChannelSetFlags(s, random() % 4 ? BASS_SAMPLE_LOOP : 0);
            break;
        default:
            BASS_ChannelGetPosition(s);
            BASS_ChannelIsActive(s);
            break;
        }
        ++operations;
        // Gives the mixing thread regular chances to run between bursts of calls.
        if (operations % 16 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The renderer uses this flag and the library, so it is joined before BASS_Free and before the
    // flag goes out of scope.
    stop = true;
    if (renderer.joinable())
        renderer.join();
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(violations.load(), 0);
    int firings = 0;
    for (const Slot& slot : slots)
        firings += slot.firings;
    // Without firings, a count of zero violations would prove nothing.
    EXPECT_GT(firings, 10) << "the sequencer ran";
}

INSTANTIATE_TEST_SUITE_P(Devices, Stress,
                         ::testing::Values(StressCase{"dummy", audio::OutputKind::Default},
                                           StressCase{"capture", audio::OutputKind::Capture}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace audiotest
