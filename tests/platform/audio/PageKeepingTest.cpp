// The pages of a mapped sound that this process keeps: whatever the reader may read next stays,
// and is brought in for a real-time device before its mixer gets there (a short sound whole; of
// a long one the window around the reader, the start a looping reader wraps to and the places
// it was moved to), and the rest of what was played goes. The evidence is the process's own page
// table (/proc/self/pagemap), over the mapping of the file.
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/platform/audio/SyncCallbacks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace audiotest {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kWavHeaderBytes = 44;
constexpr uint64_t kStereoFrameBytes = 4;

// The fraction of the pages of file bytes [from, to) of `path` that are mapped in this process
// now; -1 when the file is not mapped.
double PresentFraction(const std::string& path, uint64_t from, uint64_t to) {
    std::ifstream maps("/proc/self/maps");
    const long page = sysconf(_SC_PAGESIZE);
    for (std::string line; std::getline(maps, line);) {
        if (line.size() < path.size() || line.compare(line.size() - path.size(), path.size(), path))
            continue;
        uintptr_t start = 0, end = 0;
        uint64_t offset = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %lx", &start, &end, &offset) != 3)
            return -1;
        const int fd = open("/proc/self/pagemap", O_RDONLY);
        if (fd < 0)
            return -1;
        const uintptr_t first = (start + (from - offset)) / uintptr_t(page);
        const uintptr_t last = std::min(end, uintptr_t(start + (to - offset))) / uintptr_t(page);
        size_t present = 0;
        for (uintptr_t p = first; p < last; ++p) {
            uint64_t entry = 0;
            if (pread(fd, &entry, sizeof entry, off_t(p * sizeof entry)) == sizeof entry &&
                (entry >> 63) != 0)
                ++present;
        }
        close(fd);
        return last > first ? double(present) / double(last - first) : -1;
    }
    return -1;
}

// Seconds [from, to) of a 44.1 kHz stereo sound, as bytes of its WAV file.
uint64_t ByteAt(double seconds) {
    return kWavHeaderBytes + uint64_t(seconds * kRate) * kStereoFrameBytes;
}

// A 44.1 kHz stereo WAV of `seconds`, mapped by the engine (16-bit PCM).
std::string WriteStereo(testsupport::TempDir& dir, const std::string& name, double seconds) {
    const std::string path = dir.File(name);
    testsupport::WriteWav(path, {kRate, 2},
                          std::vector<int16_t>(size_t(seconds * kRate) * 2, int16_t(100)));
    return path;
}

void JumpBack(HSYNC, DWORD channel) {
    BASS_ChannelSetPosition(channel, QWORD(50 * kRate) * kStereoFrameBytes);
}

struct KeptCase {
    const char* name;
    bool loop;       // played with the loop flag
    double jumpAt;   // a sync there moves the reader back to 50 s (0: none)
    double rendered; // seconds of output rendered before looking
    double keptFrom; // seconds of the sound, played already, that must still be mapped
    double keptTo;
    double goneFrom; // seconds of it, played already, that must have gone
    double goneTo;
};

class PageKeeping : public OfflineAudio {
protected:
    void TearDown() override {
        OfflineAudio::TearDown();
        SyncSlots().fill(nullptr);
    }
};

// A long recording played offline (where nothing is brought in ahead, so a page is mapped only
// if it was read and not let go since): where its reader may jump next stays, what it played
// besides has gone. Pages go 2 MB (about 12 s) at a time, so what has gone is looked for well
// inside what may go.
TEST_F(PageKeeping, WhereAReaderMayJumpStaysAndWhatItPlayedBesidesGoes) {
    for (const KeptCase& c :
         {KeptCase{"looped: the start it wraps to", true, 0, 99.5, 0, 3.9, 16, 86},
          KeptCase{"a section loop back to 50 s", false, 60, 69.5, 50, 53.9, 12, 38},
          KeptCase{"played on: behind the reader", false, 0, 60, 59.1, 59.9, 12, 47}}) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteStereo(dir_, "kept" + std::to_string(files_++) + ".wav", 100);
        const HSTREAM s =
            BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, c.loop ? BASS_SAMPLE_LOOP : 0);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        if (c.jumpAt > 0) {
            SyncSlots()[0] = &JumpBack;
            ASSERT_NE(SetSync(s, QWORD(c.jumpAt * kRate) * kStereoFrameBytes, 0), 0u);
        }
        ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
        std::vector<int16_t> out(kRate);
        for (double done = 0; done < c.rendered; done += 0.5)
            ASSERT_EQ(audio::RenderOutput(out.data(), kRate / 2), kRate / 2);
        EXPECT_EQ(PresentFraction(path, ByteAt(c.keptFrom), ByteAt(c.keptTo)), 1.0);
        EXPECT_EQ(PresentFraction(path, ByteAt(c.goneFrom), ByteAt(c.goneTo)), 0.0);
        BASS_StreamFree(s);
    }
}

class PagesOnADevice : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::SelectOutput(audio::OutputKind::Default);
        ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    }
    void TearDown() override { BASS_Free(); }

    // Whether seconds [from, to) of the sound in `path` become mapped within a few seconds.
    static bool BecomeMapped(const std::string& path, double from, double to) {
        for (auto until = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms))
            if (PresentFraction(path, ByteAt(from), ByteAt(to)) == 1.0)
                return true;
        return false;
    }

    testsupport::TempDir dir_;
};

struct AheadCase {
    const char* name;
    double seconds; // the sound's length
    bool loop;
    double startAt; // where it starts playing
    double moveTo;  // where the host then moves it, once its pages ahead are in (0: stays)
    double from;    // seconds of the sound brought in, long before the reader may get there
    double to;
};

// The real-time mixer reads only pages the page thread brought in: those ahead of the reader,
// and those it may jump to next, long before it gets there.
TEST_F(PagesOnADevice, WhereAReaderMayJumpIsBroughtInBeforeTheMixerGetsThere) {
    for (const AheadCase& c : {
             AheadCase{"a practice loop, whole", 60, true, 0, 0, 30, 59.9},
             AheadCase{"a long loop, its start", 100, true, 50, 80, 0, 3.9},
             AheadCase{"a long sound, where it was moved to", 100, false, 50, 80, 50, 53.9},
         }) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteStereo(dir_, std::string(c.name) + ".wav", c.seconds);
        const HSTREAM s =
            BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, c.loop ? BASS_SAMPLE_LOOP : 0);
        ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_ChannelSetPosition(s, QWORD(c.startAt * kRate) * kStereoFrameBytes));
        ASSERT_TRUE(BASS_ChannelPlay(s, FALSE));
        EXPECT_TRUE(BecomeMapped(path, c.startAt + 0.5, c.startAt + 3.5)) << "ahead of it";
        if (c.moveTo > 0) {
            ASSERT_TRUE(BASS_ChannelSetPosition(s, QWORD(c.moveTo * kRate) * kStereoFrameBytes));
            EXPECT_TRUE(BecomeMapped(path, c.moveTo + 0.5, c.moveTo + 3.5)) << "ahead of it";
        }
        EXPECT_TRUE(BecomeMapped(path, c.from, c.to));
        BASS_StreamFree(s);
    }
}

} // namespace
} // namespace audiotest
