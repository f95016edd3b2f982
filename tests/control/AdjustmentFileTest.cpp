// The adjustment file's grammar: the mode byte, numbers with and without points, and where each
// number goes.

#include "control/OrvexCtrl.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

using Pair = std::pair<uint16_t, float>;

// No case writes 42, so finding it shows that an entry was left alone.
constexpr float kOlderValue = 42.0f; // an AdjustValue an earlier file left

struct AdjustCase {
    const char* name;
    std::string file;
    uint16_t snapDivisions;
    float snapThreshold;
    uint16_t adjustScale;
    // This is the index of the last pair and not a count: three pairs give 2, and both one pair
    // and none give 0.
    uint16_t adjustLast;
    std::vector<Pair> pairs; // pairs 0 to adjustLast, checked in adjust mode
};

// The first byte picks the mode: '0' means adjust pairs and the other first bytes here mean snap.
// In snap mode the first number is the divisions and each later one overwrites the threshold, so
// "0.5" reads as 0 and then 5, leaving 5. In adjust mode the first number is the scale, then step
// numbers and values alternate, and only values honour a decimal point. The 16-bit fields wrap:
// 65636 becomes 100 and 65539 becomes 3.
std::vector<AdjustCase> AdjustCases() {
    return {
        {"snap", "1 4 1", 4, 1.0f, 0, 0, {}},
        {"the mode byte is never part of a number", "14 1", 4, 1.0f, 0, 0, {}},
        {"a snap threshold takes its digits alone", "1 2 0.5", 2, 5.0f, 0, 0, {}},
        {"the last threshold wins", "1 4 1 0.3 2", 4, 2.0f, 0, 0, {}},
        {"divisions keep the low 16 bits", "1 65540 1", 4, 1.0f, 0, 0, {}},
        {"a letter first is snap mode", "x4 1", 4, 1.0f, 0, 0, {}},
        {"a space first is snap mode", " 4 1", 4, 1.0f, 0, 0, {}},
        {"adjust pairs",
         "0 100 4 25 8 50 12 75",
         1,
         0.0f,
         100,
         2,
         {{4, 25.0f}, {8, 50.0f}, {12, 75.0f}}},
        {"a decimal value", "0 1 4 0.25\n", 1, 0.0f, 1, 0, {{4, 0.25f}}},
        {"the last digit of the file counts", "0 1 4 0.25", 1, 0.0f, 1, 0, {{4, 0.25f}}},
        {"points are skipped in step numbers", "0 1 4.5 0.25", 1, 0.0f, 1, 0, {{45, 0.25f}}},
        {"only points is no number; 1.2.3 is 1.23", "0 1 ... 2 1.2.3", 1, 0.0f, 1, 0, {{2, 1.23f}}},
        // 10^5 times the fifth power of the float 0.1 lies above the float halfway past 1.
        {"decimals scale through the float 0.1",
         "0 1 7 1.00000",
         1,
         0.0f,
         1,
         0,
         {{7, std::nextafter(1.0f, 2.0f)}}},
        {"a minus separates", "0 100 -4 -25", 1, 0.0f, 100, 0, {{4, 25.0f}}},
        // Accumulated in double this many digits round to 2^53 x 1000 (low 16 bits 0); the
        // exact integer would give 1123.
        {"step numbers accumulate in double",
         "0 1 9007199254740993123 1",
         1,
         0.0f,
         1,
         0,
         {{0, 1.0f}}},
        {"scale and steps keep the low 16 bits", "0 65636 65539 1", 1, 0.0f, 100, 0, {{3, 1.0f}}},
        {"a file ending after a step number", "0 100 3", 1, 0.0f, 100, 0, {{3, kOlderValue}}},
        {"mode byte alone", "0", 1, 0.0f, 0, 0, {}},
        {"one byte", "1", 1, 0.0f, 0, 0, {}},
        {"empty file", "", 1, 0.0f, 0, 0, {}},
    };
}

// Each test gets a fixture object of its own and with it a folder of its own, so the test without
// a file cannot meet one that another test wrote.
class AdjustmentFile : public ::testing::Test {
protected:
    // Settings and pairs an earlier sound left, so that every reset shows.
    std::unique_ptr<COrvexCtrl> ControlWithOlderSettings() {
        auto ctrl = std::make_unique<COrvexCtrl>();
        // The reader derives teen.xpa from this path, the name that Write uses, so the two must
        // stay in step.
        ctrl->strURL = dir_.File("teen.wav");
        // No grammar case expects a 9 in any of these settings or step numbers, so a 9 afterwards
        // is a field that was not reset.
        ctrl->nSnapDivisions = 9;
        ctrl->fSnapThreshold = 9.0f;
        ctrl->nAdjustScale = 9;
        ctrl->nAdjustLast = 9;
        for (int k = 0; k < COrvexCtrl::kMapEntries; ++k) {
            ctrl->AdjustIndex[k] = 9;
            ctrl->AdjustValue[k] = kOlderValue;
        }
        return ctrl;
    }
    void Write(const std::string& contents) {
        testsupport::WriteFile(dir_.File("teen.xpa"), contents);
    }
    testsupport::TempDir dir_;
};

TEST_F(AdjustmentFile, Grammar) {
    for (const AdjustCase& c : AdjustCases()) {
        SCOPED_TRACE(c.name);
        // All cases share one path, so the file has to be written before the control reads it.
        Write(c.file);
        auto ctrl = ControlWithOlderSettings();
        ctrl->ReadAdjustmentFile();

        EXPECT_EQ(ctrl->nSnapDivisions, c.snapDivisions);
        EXPECT_EQ(ctrl->fSnapThreshold, c.snapThreshold);
        EXPECT_EQ(ctrl->nAdjustScale, c.adjustScale);
        // As 0 stands for one pair as well as for none, the pairs themselves have to be compared
        // below to tell the two apart.
        EXPECT_EQ(ctrl->nAdjustLast, c.adjustLast);
        for (size_t k = 0; k < c.pairs.size(); ++k) {
            EXPECT_EQ(ctrl->AdjustIndex[k], c.pairs[k].first) << "pair " << k;
            EXPECT_EQ(ctrl->AdjustValue[k], c.pairs[k].second) << "pair " << k;
        }
        // An open file clears every step number it does not write; values are never cleared.
        for (size_t k = c.pairs.size(); k < COrvexCtrl::kMapEntries; ++k)
            ASSERT_EQ(ctrl->AdjustIndex[k], 0) << "pair " << k;
        EXPECT_EQ(ctrl->AdjustValue[511], kOlderValue);
        // The status is Read for the empty file too: being there and opening is enough, whatever
        // the contents.
        EXPECT_EQ(ctrl->companionReport.xpa.status, COrvexCtrl::CompanionStatus::Read);
    }
}

// Without a file the four settings go back to their defaults, but the step numbers survive,
// whereas an open file clears them. The last index of 0 is what changes for the pairs here.
TEST_F(AdjustmentFile, NoFileGivesTheDefaultsAndKeepsThePairs) {
    auto ctrl = ControlWithOlderSettings();
    ctrl->ReadAdjustmentFile();
    EXPECT_EQ(ctrl->nSnapDivisions, 1);
    EXPECT_EQ(ctrl->fSnapThreshold, 0.0f);
    EXPECT_EQ(ctrl->nAdjustScale, 0);
    EXPECT_EQ(ctrl->nAdjustLast, 0);
    EXPECT_EQ(ctrl->AdjustIndex[5], 9);
    EXPECT_EQ(ctrl->companionReport.xpa.status, COrvexCtrl::CompanionStatus::Absent);
    EXPECT_EQ(ctrl->companionReport.xpa.path, dir_.File("teen.xpa"));
}

TEST_F(AdjustmentFile, PairsBeyondTheTableAreIgnored) {
    std::string file = "0 100";
    // Pair k has step k and value k + 1000, so that a misplaced pair shows in both fields. Pairs
    // 512 to 599 have no room.
    for (int k = 0; k < 600; ++k)
        file += " " + std::to_string(k) + " " + std::to_string(k + 1000);
    Write(file);
    auto ctrl = ControlWithOlderSettings();
    ctrl->ReadAdjustmentFile();
    EXPECT_EQ(ctrl->nAdjustLast, 511);
    EXPECT_EQ(ctrl->AdjustIndex[511], 511);
    EXPECT_EQ(ctrl->AdjustValue[511], 1511.0f);
    // Pair 512 would have put 512 and 1512 here if the index had wrapped round.
    EXPECT_EQ(ctrl->AdjustIndex[0], 0);
    EXPECT_EQ(ctrl->AdjustValue[0], 1000.0f);
}

} // namespace
