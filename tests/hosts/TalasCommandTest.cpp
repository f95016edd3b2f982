// `orvex-host talas`: the table a student reads, one tala a line.

#include "hosts/orvex-host/TalasCommand.h"

#include "hosts/orvex-host/Talas.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the command in process, with string streams standing in for its two outputs, and reads the
// printed listing back against the table behind it. The second test sets the exit statuses apart:
// 0 for the listing and for help, 2 for an argument it does not take.
TEST(TalasCommandTest, EveryTalaHasALineThatNamesItsMatrasVibhagsAndTheka) {
    std::ostringstream out, err;
    ASSERT_EQ(host::RunTalas({}, out, err), 0);
    EXPECT_EQ(err.str(), "");
    std::istringstream lines(out.str());
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, vibhags;
        int beats = 0;
        // Splitting at white space works only while name and vibhags are single words; the theka
        // has spaces, so it is searched for in the whole line.
        words >> name >> beats >> vibhags;
        const host::Tala* tala = host::FindTala(name);
        ASSERT_NE(tala, nullptr) << line;
        EXPECT_EQ(beats, tala->beats) << line;
        EXPECT_EQ(vibhags, host::VibhagText(*tala)) << line;
        EXPECT_NE(line.find(host::ThekaText(*tala)), std::string::npos) << line;
        ++count;
    }
    EXPECT_GE(count, 16u);
    EXPECT_EQ(count, host::Talas().size());
}

TEST(TalasCommandTest, AnArgumentIsAUsageErrorAndHelpIsNot) {
    std::ostringstream out, err;
    EXPECT_EQ(host::RunTalas({"teentaal"}, out, err), 2);
    EXPECT_NE(err.str().find("usage: orvex-host talas"), std::string::npos);
    std::ostringstream helpOut, helpErr;
    EXPECT_EQ(host::RunTalas({"--help"}, helpOut, helpErr), 0);
    EXPECT_NE(helpOut.str().find("usage: orvex-host talas"), std::string::npos);
}

} // namespace
