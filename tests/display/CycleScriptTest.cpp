// The script runner's click and snapshot: what a person runs to look at the cycle.

#include "hosts/orvex-host/ScriptRunner.h"
#include "platform/gfx/Png.h"
#include "tests/display/DisplayFixture.h"
#include "tests/support/ModuleFile.h"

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
