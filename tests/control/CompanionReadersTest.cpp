// The record's readers of one open companion file: they read it whole, close it, and copy what
// they read into the record's table.

#include "control/OrvexCtrl.h"
#include "tests/control/LoadTables.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using beatmapstest::Prefix;
using testsupport::BeatMapFile;
using Status = beatmaps::ReadStatus;

// Opens a small companion file from a temporary folder, passes it to one of the record's readers
// with the table to fill, then checks that the reader closed it and what it stored. Beat positions
// are stored as fractions of the last one, so 480 of 960 becomes 0.5.
TEST(BeatMapFile, ReadThroughAFileAndClosesIt) {
    testsupport::TempDir dir;
    const std::string path = dir.File("teen.xpp");
    testsupport::WriteFile(path, BeatMapFile({0, 480, 960}));
    auto ctrl = std::make_unique<COrvexCtrl>();
    framework::File file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(ctrl->ReadBeatMapFile(file, ctrl->AltBeatMap), Status::Read);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ctrl->AltBeatMap[1], 0.5f);
    EXPECT_EQ(ctrl->AltBeatMap[2], 1.0f);
}

TEST(SliceOrderFile, ReadThroughAFileAndClosesIt) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("a.xp3"), "90 4 5");
    auto ctrl = std::make_unique<COrvexCtrl>();
    framework::File file;
    ASSERT_TRUE(file.Open(dir.File("a.xp3")));
    ctrl->ReadSliceOrderFile(file, ctrl->SliceOrder);
    EXPECT_FALSE(file.IsOpen());
    // The leading 90 is not an order entry. The final 0 replaces the 2 that a new control holds
    // there.
    EXPECT_EQ(Prefix(ctrl->SliceOrder, 3), (std::vector<uint16_t>{4, 5, 0}));
}

} // namespace
