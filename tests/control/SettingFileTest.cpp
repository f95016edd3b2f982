// TaalType and the setting file shared by every control.

#include "control/OrvexCtrl.h"
#include "tests/support/IsolatedDataHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using framework::Variant;
using testsupport::ReadFile;
using testsupport::WriteFile;

class SettingFileTest : public testsupport::IsolatedDataHome {};

TEST_F(SettingFileTest, NoFileYetThenASettingIsSharedWithLaterControls) {
    COrvexCtrl first;
    EXPECT_TRUE(first.TaalType.empty());
    EXPECT_FALSE(std::filesystem::exists(SettingFile()));

    ASSERT_TRUE(first.PutProperty("TaalType", Variant::Text("rupak")).Ok());
    EXPECT_TRUE(std::filesystem::is_directory(DataHome().File("Tavrio")));
    EXPECT_EQ(ReadFile(SettingFile()), "rupak"); // no line end after the value
    EXPECT_TRUE(first.IsModified());

    COrvexCtrl later;
    EXPECT_EQ(later.TaalType, "rupak");
}

TEST_F(SettingFileTest, OnlyTheFirstLineIsRead) {
    struct Case {
        const char* contents;
        const char* expected;
    };
    const Case cases[] = {
        {"teentaal\r\nektaal\r\n", "teentaal"},
        {"jhaptaal\nrest", "jhaptaal"},
        {"", ""},
        {"\r\nsecond", ""},
    };
    std::filesystem::create_directories(DataHome().File("Tavrio"));
    for (const Case& k : cases) {
        WriteFile(SettingFile(), k.contents);
        COrvexCtrl c;
        EXPECT_EQ(c.TaalType, k.expected) << "file " << k.contents;
    }
}

TEST_F(SettingFileTest, AnEmptyValueLeavesAnEmptyFile) {
    COrvexCtrl c;
    c.PutProperty("TaalType", Variant::Text("dadra"));
    c.PutProperty("TaalType", Variant::Text(""));
    EXPECT_TRUE(std::filesystem::exists(SettingFile()));
    EXPECT_EQ(ReadFile(SettingFile()), "");
    COrvexCtrl later;
    EXPECT_EQ(later.TaalType, "");
}

TEST_F(SettingFileTest, LiveControlsKeepTheirOwnValues) {
    COrvexCtrl a;
    COrvexCtrl b;
    a.PutProperty("TaalType", Variant::Text("keherwa"));
    EXPECT_EQ(b.TaalType, "");
    b.PutProperty("TaalType", Variant::Text("dadra"));
    EXPECT_EQ(a.TaalType, "keherwa");
    EXPECT_EQ(ReadFile(SettingFile()), "dadra"); // the last writer wins
}

TEST_F(SettingFileTest, AnUnwritableLocationKeepsTheValueInTheControlUnmarked) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through folder permissions";
    std::filesystem::create_directories(DataHome().File("Tavrio"));
    WriteFile(SettingFile(), "old");
    chmod(DataHome().File("Tavrio").c_str(), 0555);
    COrvexCtrl c;
    c.PutProperty("TaalType", Variant::Text("new"));
    chmod(DataHome().File("Tavrio").c_str(), 0755);
    EXPECT_EQ(c.TaalType, "new");
    EXPECT_FALSE(c.IsModified());
    EXPECT_EQ(ReadFile(SettingFile()), "old");
}

TEST_F(SettingFileTest, AReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through file permissions";
    std::filesystem::create_directories(DataHome().File("Tavrio"));
    WriteFile(SettingFile(), "old");
    chmod(SettingFile().c_str(), 0444);
    COrvexCtrl c;
    c.PutProperty("TaalType", Variant::Text("new"));
    EXPECT_EQ(c.TaalType, "new");
    EXPECT_FALSE(c.IsModified());
    EXPECT_EQ(ReadFile(SettingFile()), "old");
}

TEST_F(SettingFileTest, AFolderInTheWayIsAnUnwritableLocation) {
    // Works as root too: nothing can be renamed over a folder.
    std::filesystem::create_directories(SettingFile());
    COrvexCtrl c;
    EXPECT_EQ(c.TaalType, "");
    c.PutProperty("TaalType", Variant::Text("new"));
    EXPECT_EQ(c.TaalType, "new");
    EXPECT_FALSE(c.IsModified());
    EXPECT_TRUE(std::filesystem::is_directory(SettingFile()));
}

} // namespace
