// One channel started from another's mix-time sync: heard from that sync's very frame, whether
// the mixer reaches the started channel before or after the one whose sync it is.
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/platform/audio/SyncCallbacks.h"

#include <gtest/gtest.h>

namespace audiotest {
namespace {

constexpr QWORD kStereoFrame = 4;
constexpr int16_t kBurst = 1000;

class StartFromSync : public OfflineAudio {
protected:
    void TearDown() override {
        OfflineAudio::TearDown();
        SyncSlots().fill(nullptr);
    }
};

struct StartCase {
    const char* name;
    bool startedFirst; // the started channel was created before the one with the sync
    int64_t syncFrame;
    size_t block;
    bool restart;
};

// The first output frame that is not silent.
int64_t FirstSound(const std::vector<int16_t>& out) {
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0)
            return int64_t(i / 2);
    return -1;
}

TEST_F(StartFromSync, TheStartedChannelIsHeardFromTheSyncsFrame) {
    const StartCase cases[] = {
        {"mixed after the syncing channel", false, 1000, 256, false},
        {"mixed before the syncing channel", true, 1000, 256, false},
        {"at a block edge", true, 1024, 256, true},
        {"in the first frame", false, 0, 512, true},
        {"in one frame blocks", true, 37, 1, false},
        {"late in a big block", true, 3999, 4096, false},
    };
    const std::string silence = WriteSound(std::vector<int16_t>(2 * 8000, 0), 2);
    const std::string burst = WriteSound(std::vector<int16_t>(2 * 100, kBurst), 2);
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        HSTREAM started = 0;
        if (c.startedFirst)
            started = BASS_StreamCreateFile(FALSE, burst.c_str(), 0, 0, 0);
        const HSTREAM syncing = BASS_StreamCreateFile(FALSE, silence.c_str(), 0, 0, 0);
        if (!c.startedFirst)
            started = BASS_StreamCreateFile(FALSE, burst.c_str(), 0, 0, 0);
        ASSERT_TRUE(started != 0 && syncing != 0);
        SyncSlots()[0] = [&](HSYNC, DWORD) { BASS_ChannelPlay(started, c.restart); };
        ASSERT_NE(SetSync(syncing, QWORD(c.syncFrame) * kStereoFrame, 0), 0u);
        ASSERT_TRUE(BASS_ChannelPlay(syncing, FALSE));
        std::vector<int16_t> out;
        while (out.size() < 2 * 6000) {
            const auto part = Render(c.block);
            out.insert(out.end(), part.begin(), part.end());
        }
        EXPECT_EQ(FirstSound(out), c.syncFrame);
        int64_t heard = 0;
        for (size_t i = 0; i < out.size(); i += 2)
            heard += out[i] == kBurst ? 1 : 0;
        EXPECT_EQ(heard, 100) << "the whole burst, once";
        BASS_StreamFree(syncing);
        BASS_StreamFree(started);
    }
}

} // namespace
} // namespace audiotest
