// TaalType and the setting file shared by every control.

#include "control/OrvexCtrl.h"
#include "tests/support/HangGuard.h"
#include "tests/support/IsolatedDataHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using framework::Variant;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Adds nothing to the fixture; the name groups the tests.
class SettingFileTest : public testsupport::IsolatedDataHome {};

// The two controls share nothing in memory here: the value travels through the file, which a
// control reads in its constructor. So `later` must be built after the write to see it.
TEST_F(SettingFileTest, NoFileYetThenASettingIsSharedWithLaterControls) {
    COrvexCtrl first;
    EXPECT_TRUE(first.TaalType.empty());
    // Constructing a control must not create the file, so this is checked before the first
    // PutProperty.
    EXPECT_FALSE(std::filesystem::exists(SettingFile()));

    ASSERT_TRUE(first.PutProperty("TaalType", Variant::Text("rupak")).Ok());
    EXPECT_TRUE(std::filesystem::is_directory(DataHome().File("Tavrio")));
    EXPECT_EQ(ReadFile(SettingFile()), "rupak"); // no line end after the value
    // The flag goes up because the value reached the file; the tests of unwritable places show it
    // staying down when the value did not.
    EXPECT_TRUE(first.IsModified());

    COrvexCtrl later;
    EXPECT_EQ(later.TaalType, "rupak");
}

TEST_F(SettingFileTest, OnlyTheFirstLineIsRead) {
    struct Case {
        const char* contents;
        const char* expected;
    };
    // The line ending is dropped whole, so "teentaal\r\nektaal\r\n" gives "teentaal" without a
    // trailing "\r". An empty first line counts as an empty value: "\r\nsecond" does not fall
    // through to "second".
    const Case cases[] = {
        {"teentaal\r\nektaal\r\n", "teentaal"},
        {"jhaptaal\nrest", "jhaptaal"},
        {"", ""},
        {"\r\nsecond", ""},
    };
    std::filesystem::create_directories(DataHome().File("Tavrio"));
    for (const Case& k : cases) {
        WriteFile(SettingFile(), k.contents);
        // A new control is needed for each case, as the file is read on construction.
        COrvexCtrl c;
        EXPECT_EQ(c.TaalType, k.expected) << "file " << k.contents;
    }
}

TEST_F(SettingFileTest, AnEmptyValueLeavesAnEmptyFile) {
    COrvexCtrl c;
    // A non-empty value goes in first, so that the empty one has something to overwrite; the old
    // "dadra" must not survive in the file.
    c.PutProperty("TaalType", Variant::Text("dadra"));
    c.PutProperty("TaalType", Variant::Text(""));
    EXPECT_TRUE(std::filesystem::exists(SettingFile()));
    EXPECT_EQ(ReadFile(SettingFile()), "");
    COrvexCtrl later;
    EXPECT_EQ(later.TaalType, "");
}

TEST_F(SettingFileTest, LiveControlsKeepTheirOwnValues) {
    COrvexCtrl a;
    // Built before `a` writes, so it starts empty and is not told of the later change.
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
    // 0555 leaves read and search rights, so the folder can still be looked into but no entry can
    // be created in it.
    chmod(DataHome().File("Tavrio").c_str(), 0555);
    COrvexCtrl c;
    c.PutProperty("TaalType", Variant::Text("new"));
    chmod(DataHome().File("Tavrio").c_str(), 0755);
    EXPECT_EQ(c.TaalType, "new");
    // A failed write is not reported by the control's value, which is "new" all the same; only the
    // flag tells the two outcomes apart.
    EXPECT_FALSE(c.IsModified());
    EXPECT_FALSE(std::filesystem::exists(SettingFile()));
}

TEST_F(SettingFileTest, AReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through file permissions";
    std::filesystem::create_directories(DataHome().File("Tavrio"));
    WriteFile(SettingFile(), "old");
    // The folder itself stays writable. Renaming a new file over this one needs only the folder's
    // permission and would succeed, so the test shows that the file's own mode is respected.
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
    // A folder at the file's path reads as an empty value and does not make construction fail.
    EXPECT_EQ(c.TaalType, "");
    c.PutProperty("TaalType", Variant::Text("new"));
    EXPECT_EQ(c.TaalType, "new");
    EXPECT_FALSE(c.IsModified());
    EXPECT_TRUE(std::filesystem::is_directory(SettingFile()));
}

namespace fs = std::filesystem;

// Where a case's setting lives: the data home, its folder "Tavrio" and the file itself.
struct SettingPlace {
    fs::path home;
    fs::path folder;
    fs::path file;
};

// Serves as both group and user id in PutAsOtherUser. It differs from root's 0, so the child loses
// root's rights.
constexpr uid_t kOtherUser = 65534;

// A process that has just ended, so that no process has its id for a while.
pid_t EndedProcess() {
    const pid_t child = fork();
    // _exit skips the exit handlers and stdio buffers copied from the test process, which a plain
    // exit would run and flush a second time.
    if (child == 0)
        _exit(0);
    // Reaps the child. Until then it would remain as a zombie and its id would still count as
    // taken.
    waitpid(child, nullptr, 0);
    return child;
}

// Sets the value as a control of another user would, in a child process; returns whether that
// control was marked modified.
bool PutAsOtherUser(const std::string& value) {
    const pid_t child = fork();
    if (child == 0) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Status 2 reads as false in the parent, just as status 1 does.
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(2);
        COrvexCtrl c;
        c.PutProperty("TaalType", Variant::Text(value));
        // Exit status 0 stands for "modified", the reverse of a bool; the parent turns it back. A
        // child ended by a signal also gives false, through WIFEXITED.
        _exit(c.IsModified() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct HostileSetting {
    const char* name;
    // Runs with the folder already made and no file in it.
    std::function<void(const SettingPlace&)> makeHostileFiles;
    // The value the host then sets, or nullptr where only a control is constructed.
    const char* written;
    bool asOtherUser; // only where the suite runs as root
    // The expected IsModified after the write; ignored in a row whose `written` is nullptr.
    bool modified;
    // What must hold afterwards, given the value a control constructed afterwards reads.
    std::function<void(const SettingPlace&, const std::string& readBack)> holds;
};

const HostileSetting kHostileSettings[] = {
    {"a folder that may not be written holding a file that may is written in place",
     [](const SettingPlace& p) {
         WriteFile(p.file, "old");
         // Closed only after the file is in place. No temporary can be created beside the file
         // now, so the value can arrive only by writing into the file itself.
         chmod(p.folder.c_str(), 0555);
     },
     "new", false, true,
     [](const SettingPlace&, const std::string& readBack) { EXPECT_EQ(readBack, "new"); }},
    {"a file of another user that several share keeps its owner and mode",
     [](const SettingPlace& p) {
         // The other user needs search permission on every folder along the path, and the home may
         // have been made private to its owner.
         chmod(p.home.c_str(), 0755);
         // The other user could replace the file in this folder by a rename, which would make that
         // user its owner.
         chmod(p.folder.c_str(), 0777);
         WriteFile(p.file, "old");
         // Set by chmod because the umask trims the mode a file is created with, but not this one.
         chmod(p.file.c_str(), 0666);
     },
     "new", true, true,
     [](const SettingPlace& p, const std::string& readBack) {
         EXPECT_EQ(readBack, "new");
         struct stat info {};
         ASSERT_EQ(stat(p.file.c_str(), &info), 0);
         // This row runs only as root, so the owner must still be root; a replacement made by the
         // child would belong to kOtherUser.
         EXPECT_EQ(info.st_uid, geteuid());
         // The mask drops the file type bits that st_mode also carries.
         EXPECT_EQ(info.st_mode & 07777, 0666u);
     }},
    {"a file of a mode of its own keeps it",
     [](const SettingPlace& p) {
         WriteFile(p.file, "old");
         chmod(p.file.c_str(), 0640);
     },
     "new", false, true,
     [](const SettingPlace& p, const std::string& readBack) {
         EXPECT_EQ(readBack, "new");
         struct stat info {};
         ASSERT_EQ(stat(p.file.c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 07777, 0640u);
     }},
    {"a file with a second name is written under both",
     [](const SettingPlace& p) {
         WriteFile(p.file, "old");
         // Both names lead to one file. A rename over the first would leave "second" holding
         // "old".
         fs::create_hard_link(p.file, p.home / "second");
     },
     "new", false, true,
     [](const SettingPlace& p, const std::string& readBack) {
         EXPECT_EQ(readBack, "new");
         EXPECT_EQ(ReadFile(p.home / "second"), "new");
     }},
    {"a symbolic link is written through to its target",
     [](const SettingPlace& p) {
         fs::create_directories(p.home / "elsewhere");
         WriteFile(p.home / "elsewhere/real", "old");
         // A relative target is resolved from the folder holding the link: from "Tavrio",
         // "../elsewhere/real" is "elsewhere/real" under the home.
         fs::create_symlink("../elsewhere/real", p.file);
     },
     "new", false, true,
     [](const SettingPlace& p, const std::string& readBack) {
         EXPECT_EQ(readBack, "new");
         EXPECT_TRUE(fs::is_symlink(p.file));
         EXPECT_EQ(ReadFile(p.home / "elsewhere/real"), "new");
     }},
    {"a dangling symbolic link makes its target",
     [](const SettingPlace& p) {
         fs::create_directories(p.home / "elsewhere");
         // The target's folder exists but the target does not, so writing through the link has to
         // create it.
         fs::create_symlink(p.home / "elsewhere/real", p.file);
     },
     "new", false, true,
     [](const SettingPlace& p, const std::string& readBack) {
         EXPECT_EQ(readBack, "new");
         EXPECT_TRUE(fs::is_symlink(p.file));
         EXPECT_EQ(ReadFile(p.home / "elsewhere/real"), "new");
     }},
    {"a FIFO is not replaced", [](const SettingPlace& p) { testsupport::MakeFifo(p.file); }, "new",
     false, false,
     [](const SettingPlace& p, const std::string& readBack) {
         // A blocking open of a FIFO waits for the other end, so getting here also shows that
         // neither the write nor the later read hung.
         EXPECT_EQ(readBack, "");
         EXPECT_TRUE(fs::is_fifo(p.file));
     }},
    {"a temporary of a process that has ended is removed, one of a live process stays",
     [](const SettingPlace& p) {
         WriteFile(p.file, "old");
         WriteFile(p.file.string() + ".tmp" + std::to_string(EndedProcess()), "half");
         // The parent of the test process is alive while the test runs, and its id differs from
         // the one the control's own process would use.
         WriteFile(p.file.string() + ".tmp" + std::to_string(getppid()), "being written");
     },
     "new", false, true,
     [](const SettingPlace& p, const std::string& readBack) {
         EXPECT_EQ(readBack, "new");
         std::vector<std::string> names;
         for (const auto& entry : fs::directory_iterator(p.folder))
             names.push_back(entry.path().filename().string());
         // A directory is listed in no particular order, so the names are sorted before comparing.
         std::sort(names.begin(), names.end());
         EXPECT_EQ(names, (std::vector<std::string>{"RGSTNG.XPG",
                                                    "RGSTNG.XPG.tmp" + std::to_string(getppid())}));
     }},
    {"a first line of a megabyte is read to a bound of a few kilobytes",
     [](const SettingPlace& p) { WriteFile(p.file, std::string(1 << 20, 'x') + "\r\nrest"); },
     nullptr, false, false,
     [](const SettingPlace&, const std::string& readBack) {
         EXPECT_GT(readBack.size(), 0u);
         // The exact bound is left open: any cut from 1 to 8192 characters passes, as long as what
         // is kept is the start of the line.
         EXPECT_LE(readBack.size(), 8192u);
         EXPECT_EQ(readBack, std::string(readBack.size(), 'x'));
     }},
};

TEST_F(SettingFileTest, HostileSettingFiles) {
    for (const HostileSetting& k : kHostileSettings) {
        SCOPED_TRACE(k.name);
        if (k.asOtherUser && geteuid() != 0)
            continue; // another user's file can only be made by root
        // Each row gets a home of its own, so links, modes and leftovers do not reach the next
        // one.
        testsupport::TempDir home;
        setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
        const SettingPlace place{home.Path(), home.Path() / "Tavrio",
                                 home.Path() / "Tavrio/RGSTNG.XPG"};
        fs::create_directories(place.folder);
        k.makeHostileFiles(place);

        if (k.written != nullptr && k.asOtherUser) {
            // The control lives and dies in the child, so only its flag can be checked here; the
            // value is checked through the file.
            EXPECT_EQ(PutAsOtherUser(k.written), k.modified);
        } else if (k.written != nullptr) {
            COrvexCtrl c;
            c.PutProperty("TaalType", Variant::Text(k.written));
            EXPECT_EQ(c.TaalType, k.written);
            EXPECT_EQ(c.IsModified(), k.modified);
        }
        // Undoes a row's 0555, without which the files in the folder could not be removed with the
        // home.
        chmod(place.folder.c_str(), 0755);
        COrvexCtrl later;
        k.holds(place, later.TaalType);
    }
}

} // namespace
