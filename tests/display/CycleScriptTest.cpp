// The script runner's click and snapshot: what a person runs to look at the cycle.

#include "hosts/orvex-host/ScriptRunner.h"
#include "platform/gfx/Png.h"
#include "tests/display/DisplayFixture.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/WavWriter.h"

#include <sstream>

namespace displaytest {
namespace {

using CycleScriptTest = testsupport::IsolatedDataHome;

TEST_F(CycleScriptTest, ClickThenSnapshotShowsTheStartLine) {
    testsupport::TempDir dir;
    const std::string png = dir.File("cycle.png");
    std::ostringstream out, err;
    host::ScriptRunner runner(out, err, testsupport::kModuleFile);
    std::istringstream script("create 400 40\n"
                              "set bTalaCount true\n"
                              "set bTalaTimer true\n"
                              "click 159 20\n"
                              "click 318 20\n" // the count area: no change
                              "snapshot \"" +
                              png +
                              "\"\n"
                              "dump StartFraction\n");
    EXPECT_EQ(runner.Run(script), 0) << err.str();
    EXPECT_NE(out.str().find("\"StartFraction\":0.5"), std::string::npos) << out.str();

    const auto picture = gfx::ReadPng(png);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->Width(), 400);
    ASSERT_EQ(picture->Height(), 40);
    EXPECT_EQ(ColumnsOf(*picture, 0, kGreen), (std::vector<int>{158, 159}));
    EXPECT_EQ(RunsOf(*picture, 0, kBlack).size(), 4u); // the group ticks beside the line
    EXPECT_EQ(ColumnsOf(*picture, 39, kBlack).size(), 318u - 2u);
}

// Slower than written, the last step plays on past the end of the sound, in silence, where the
// position stands still: the marker still moves with the time heard, and reaches the cycle's
// end column only as sam is heard.
TEST_F(CycleScriptTest, ASlowLastStepRunningIntoSilenceKeepsTheMarkerMovingUntilSam) {
    // Four beats of 250 ms at a speed factor of 1.3: the last step starts at 975 ms, its sound
    // ends at 1225 ms and sam comes at 1300 ms.
    constexpr int kEndColumn = 398; // where c = 1.0 draws in a 400-wide cycle without the count
    constexpr int kSoundEndMs = 1225;
    constexpr int kSamMs = 1300;
    constexpr int kEveryMs = 5;
    testsupport::TempDir dir;
    const std::string sound = dir.File("four.wav");
    testsupport::WriteWav(sound, {}, std::vector<int16_t>(2 * 44100, 1000));
    testsupport::WriteFile(dir.File("four.xpp"),
                           testsupport::BeatMapFile({0, 480, 960, 1440, 1920}));
    std::string script = "param bTalaTimer true\ncreate 400 40\ncall initBass\nset nLoopCount 4\n"
                         "set propSpeed 1.3\nset propSpeedCurrent 1.3\ncall SetURL \"" +
                         sound + "\" true false\ncall Play\nwait " + std::to_string(kSoundEndMs) +
                         "\n";
    for (int t = kSoundEndMs; t < kSamMs; t += kEveryMs)
        script += "dump MarkerX\nwait " + std::to_string(kEveryMs) + "\n";
    script += "wait 40\ndump MarkerX\n";
    std::ostringstream out, err;
    host::ScriptRunner runner(out, err, testsupport::kModuleFile);
    std::istringstream in(script);
    ASSERT_EQ(runner.Run(in), 0) << err.str();

    std::vector<int> columns;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
        int x = -1;
        if (std::sscanf(line.c_str(), "{\"MarkerX\":%d}", &x) == 1)
            columns.push_back(x);
    }
    ASSERT_EQ(columns.size(), size_t((kSamMs - kSoundEndMs) / kEveryMs + 1)) << out.str();
    const int afterSam = columns.back();
    columns.pop_back();
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_LT(columns[i], kEndColumn) << "at " << kSoundEndMs + int(i) * kEveryMs << " ms";
        if (i > 0) {
            EXPECT_GE(columns[i], columns[i - 1]) << "at " << kSoundEndMs + int(i) * kEveryMs;
        }
    }
    EXPECT_GT(columns.back(), columns.front()) << "the marker stood still in the silence";
    EXPECT_LT(afterSam, kEndColumn / 4) << "past sam, the marker starts the cycle again";
}

TEST_F(CycleScriptTest, UsageErrorsNameTheLine) {
    std::ostringstream out, err;
    host::ScriptRunner runner(out, err, testsupport::kModuleFile);
    std::istringstream script("click 1 2\n" // no control yet
                              "create\n"
                              "click 1\n"   // one coordinate
                              "click x 2\n" // not a number
                              "snapshot\n"  // no file
                              "snapshot /nonexistent-folder/a.png\n");
    EXPECT_EQ(runner.Run(script), 5);
    for (const char* line : {"line 1:", "line 3:", "line 4:", "line 5:", "line 6:"})
        EXPECT_NE(err.str().find(line), std::string::npos) << line << "\n" << err.str();
}

} // namespace
} // namespace displaytest
