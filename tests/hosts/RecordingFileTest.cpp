// The recording a render writes: the header and every frame the mixer put in place, whatever
// room was taken for it beforehand, and no more room kept than the file holds.

#include "hosts/orvex-host/RecordingFile.h"
#include "platform/audio/WavLayout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

TEST(RecordingFileTest, HoldsEveryFrameAddedInPlaceAndNoMoreRoomThanThat) {
    struct Case {
        uint64_t expectedFrames; // the room asked for, 0 for none
        size_t frames;           // added
        size_t step;             // at most this many a time
    };
    const Case cases[] = {
        {0, 1000, 100},    {1000, 1000, 1000}, {100000, 1000, 333},
        {10, 70000, 4096}, {0, 200000, 4096},  {500, 0, 1},
    };
    testsupport::TempDir dir;
    const std::string path = dir.File("r.wav");
    for (const Case& c : cases) {
        const std::string label =
            std::to_string(c.frames) + " frames, room for " + std::to_string(c.expectedFrames);
        host::RecordingFile recording;
        std::string error;
        ASSERT_TRUE(recording.Open(path, 48000, error, c.expectedFrames)) << error;
        std::string samples;
        for (size_t done = 0; done < c.frames;) {
            size_t room = std::min(c.step, c.frames - done);
            int16_t* into = recording.Room(room);
            ASSERT_NE(into, nullptr) << label;
            ASSERT_GE(room, 1u) << label;
            for (size_t i = 0; i < 2 * room; ++i)
                into[i] = int16_t((done * 2 + i) * 7);
            samples.append(reinterpret_cast<const char*>(into), room * 4);
            recording.Added(room);
            done += room;
        }
        ASSERT_TRUE(recording.Finish(error)) << error;
        const auto header = audio::PcmWavHeader(48000, 2, c.frames);
        const std::string expected =
            std::string(reinterpret_cast<const char*>(header.data()), header.size()) + samples;
        EXPECT_TRUE(testsupport::ReadFile(path) == expected) << label;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(uint64_t(st.st_size), expected.size()) << label;
        EXPECT_LT(uint64_t(st.st_blocks) * 512, expected.size() + 65536) << label;
    }
}

} // namespace
