// A new file appears whole or not at all, never over an existing name, and a crash while it is
// written leaves nothing that stays: with an unnamed temporary nothing at all, with a named one
// a file that the next writer of the same name removes.

#include "expand/NewFile.h"
#include "tests/support/HostileNames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using expand::NewFile;
using expand::TemporaryKind;
using testsupport::FolderNames;

struct KindCase {
    TemporaryKind kind;
    const char* name;
};
const KindCase kKinds[] = {{TemporaryKind::Unnamed, "unnamed"}, {TemporaryKind::Named, "named"}};

bool Write(const NewFile& file, const std::string& bytes) {
    return write(file.Descriptor(), bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

// A process id that no process has: a child's, once it has ended and been waited for.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(NewFile, AppearsUnderItsNameOnlyWhenPublished) {
    for (const KindCase& kc : kKinds) {
        SCOPED_TRACE(kc.name);
        testsupport::TempDir dir;
        const std::string path = dir.File("x.wav");
        NewFile file;
        ASSERT_EQ(file.Open(path, kc.kind), 0);
        ASSERT_TRUE(Write(file, "whole"));
        const std::vector<std::string> whileWriting =
            kc.kind == TemporaryKind::Named
                ? std::vector<std::string>{"x.wav.partial-" + std::to_string(getpid())}
                : std::vector<std::string>{};
        EXPECT_EQ(FolderNames(dir.Path()), whileWriting);
        EXPECT_EQ(file.Publish(), 0);
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"x.wav"});
        EXPECT_EQ(testsupport::ReadFile(path), "whole");
    }
}

TEST(NewFile, AFileNeverPublishedLeavesNothing) {
    for (const KindCase& kc : kKinds) {
        SCOPED_TRACE(kc.name);
        testsupport::TempDir dir;
        {
            NewFile file;
            ASSERT_EQ(file.Open(dir.File("x.wav"), kc.kind), 0);
            ASSERT_TRUE(Write(file, "half"));
        }
        EXPECT_TRUE(FolderNames(dir.Path()).empty());
    }
}

TEST(NewFile, PublishingRefusesEveryExistingNameAndLeavesItAsItWas) {
    for (const KindCase& kc : kKinds) {
        for (const testsupport::HostileCase& hc : testsupport::HostileCases()) {
            SCOPED_TRACE(std::string(kc.name) + ", " + hc.name);
            testsupport::TempDir dir;
            const std::string path = dir.File("x.wav");
            testsupport::MakeHostile(hc.kind, path);
            const auto before = testsupport::SnapshotFolder(dir.Path().string());
            NewFile file;
            ASSERT_EQ(file.Open(path, kc.kind), 0);
            ASSERT_TRUE(Write(file, "new"));
            EXPECT_EQ(file.Publish(), EEXIST);
            EXPECT_EQ(testsupport::SnapshotFolder(dir.Path().string()), before)
                << "the temporary is gone too";
        }
    }
}

TEST(NewFile, ACrashLeavesNothingThatStays) {
    for (const KindCase& kc : kKinds) {
        SCOPED_TRACE(kc.name);
        testsupport::TempDir dir;
        const std::string path = dir.File("x.wav");
        const pid_t child = fork();
        if (child == 0) {
            NewFile file;
            if (file.Open(path, kc.kind) == 0 && Write(file, "half"))
                raise(SIGKILL);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string left = "x.wav.partial-" + std::to_string(child);
        EXPECT_EQ(FolderNames(dir.Path()), kc.kind == TemporaryKind::Named
                                               ? std::vector<std::string>{left}
                                               : std::vector<std::string>{});

        // The next writer of the name, of either kind where the file system has no unnamed
        // files, clears what the killed one left.
        NewFile next;
        ASSERT_EQ(next.Open(path, TemporaryKind::Named), 0);
        ASSERT_TRUE(Write(next, "whole"));
        EXPECT_EQ(next.Publish(), 0);
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"x.wav"});
    }
}

TEST(NewFile, OnlyThisNamesTemporariesOfEndedProcessesAreRemoved) {
    testsupport::TempDir dir;
    const std::string ended = std::to_string(EndedProcess());
    const std::string endedToo = std::to_string(EndedProcess());
    const std::string running = std::to_string(getppid());
    const std::vector<std::string> kept = {
        "x.wav.partial-" + running,     // its process still runs
        "y.wav.partial-" + ended,       // another name's
        "x.wav.partial-" + ended + "a", // not a temporary's name
        "x.wav.partial-",
    };
    for (const std::string& name : kept)
        testsupport::WriteFile(dir.File(name), "kept");
    testsupport::WriteFile(dir.File("x.wav.partial-" + ended), "stale");
    const std::string folder = "x.wav.partial-" + endedToo; // a folder is no temporary
    ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0755), 0);

    NewFile file;
    ASSERT_EQ(file.Open(dir.File("x.wav"), TemporaryKind::Named), 0);
    std::vector<std::string> want = kept;
    want.push_back(folder);
    want.push_back("x.wav.partial-" + std::to_string(getpid()));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(FolderNames(dir.Path()), want);
}

} // namespace
