// The console program, run as it is built, on folders made for each case: what it prints (to
// the byte), its exit status, and what the folders hold afterwards. Expanded samples are
// compared with what the mpg123 program decodes from the same MP3.

#include "tests/support/HostileNames.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable. RunTool reads it to hand the child a
// copy of the environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// This text has no newline at its end, so the first dot follows directly after "complete." and the
// expected output is built by plain concatenation.
const std::string kExpanding = "Expanding 20+ sound files for fast access; one '.' per sound file\n"
                               "Please wait - this window will close when complete.";
const std::string kDeleting = "Deleting sound files";
// The dot of a file is printed before its message, so a file that is already expanded shows as
// ".File already exists" and the next dot starts a new line.
const std::string kExists = "File already exists\n";
const std::string kCannotSave = "Can't save the file\n";
const std::string kCannotOpen = "Can't open the file; chan=0\n";

// What one run left behind. If the pipes cannot be made, RunTool returns this with its defaults,
// and Exit() then gives -1, which no case expects.
struct ToolRun {
    std::string out;
    std::string err;
    // The raw wait status, not the exit code. Exit() turns it into the code, or into -1 when a
    // signal ended the program; a case about signals must read this field itself.
    int status = -1;
    long peakKilobytes = 0; // the program's peak resident memory
    int Exit() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

struct RunOptions {
    // Passed on as text without a check, so that a case can also try values that are no number.
    const char* jobs = nullptr; // SOUNDEXPAND_JOBS, unset when null
    rlim_t fileLimit = 0;       // largest file the program may write; 0 = no limit
};

// Runs the program with `args`, its standard output and error captured.
ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options = {}) {
    // An inherited SOUNDEXPAND_JOBS is left out, or the setting of the shell that starts the tests
    // would change the run. The 17 characters compared include the "=", so a variable whose name
    // merely begins the same way is kept.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "SOUNDEXPAND_JOBS=", 17) != 0)
            env.emplace_back(*e);
    if (options.jobs != nullptr)
        env.push_back(std::string("SOUNDEXPAND_JOBS=") + options.jobs);
    // The first argument doubles as the path that execve starts; no search along PATH takes place.
    std::vector<std::string> argStrings = {SOUNDEXPAND_PROGRAM};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // The pointers lead into the strings themselves, so argStrings and env must neither change nor
    // go away before execve. All of this is built before the fork, which leaves the child nothing
    // to allocate.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (std::string& s : strings)
            out.push_back(s.data());
        // execve finds the end of both lists by this null pointer.
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(env);

    // With O_CLOEXEC the child's four original descriptors close at execve, while the copies that
    // dup2 makes on 1 and 2 do not inherit the flag and stay open.
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (options.fileLimit != 0) {
            // Soft and hard limit are the same. A write to a file beyond it raises SIGXFSZ, which
            // ends a program that does not handle it. Set after the fork, it does not touch the
            // test process.
            const rlimit limit{options.fileLimit, options.fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve fails; 127 is the shell's status for a command not found. _exit
        // skips the exit handlers and the buffered output that the child copied from the test
        // process.
        _exit(127);
    }
    // The parent has to give up its write ends, or the pipes would never report their end and the
    // loop below would wait forever.
    close(out[1]);
    close(err[1]);
    ToolRun run;
    // Both pipes are watched together. Reading one to its end first could hang: the program would
    // block on the other once that was full, and never close the first.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    // Counts the pipes that have not yet come to their end.
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a pipe whose writer has gone may report
            // only a hang-up, and the read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                // Appended by length, so zero bytes in the output are kept.
                sinks[i]->append(chunk, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips an entry with a negative descriptor, so the pipe that is done does
                // not wake the loop again.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    rusage usage{};
    // Waiting comes after the pipes are drained, since a program blocked on a full pipe would
    // never exit. wait4 reports the usage of this one child, where getrusage would mix all
    // children waited for so far. Linux gives ru_maxrss in kilobytes.
    wait4(child, &run.status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

// Puts `after` behind each dot, not once at the end: Dots(2, kExists) is two lines, each a dot and
// the message.
std::string Dots(int n, const std::string& after = "") {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "." + after;
    return out;
}

// Reads a little-endian number of up to four bytes, from its highest byte down: 44 AC 00 00 in hex
// gives 0xAC44, which is 44100. The caller makes sure that the bytes are there.
uint32_t Le(const std::string& bytes, size_t at, int size) {
    uint32_t v = 0;
    // The cast to uint8_t keeps a byte above 127 from being sign-extended and spilling ones into
    // the higher bits.
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// The bytes of each regular file in a folder by name: what two runs are compared by.
std::map<std::string, std::string> Contents(const std::string& folder) {
    // symlink_status does not follow links, so a link is left out even when it leads to a regular
    // file.
    std::map<std::string, std::string> contents;
    for (const std::string& name : testsupport::FolderNames(folder))
        if (fs::is_regular_file(fs::symlink_status(folder + "/" + name)))
            contents[name] = ReadFile(folder + "/" + name);
    return contents;
}

struct SourceKind {
    uint32_t rate;
    uint16_t channels;
};
// The two kinds differ in both rate and channels, so a WAV made from the wrong source, or a header
// with fixed values, fails the header checks.
constexpr SourceKind kStereo = {44100, 2};
constexpr SourceKind kMono = {22050, 1};

// The encoded MP3s are shared by the whole suite and only copied from; `dir` belongs to one case,
// since GoogleTest builds a new object for each.
class Soundexpand : public ::testing::Test {
protected:
    // Half a second of sine in each kind, encoded once for all cases.
    static void SetUpTestSuite() {
        // Held by pointer so that the folder lives exactly from the suite's set-up to its
        // tear-down.
        fixtures = new testsupport::TempDir;
        // Both kinds go through the same in.wav; each is encoded before the next one is written.
        for (const SourceKind kind : {kStereo, kMono}) {
            const std::string wav = fixtures->File("in.wav");
            testsupport::WriteWav(wav, {kind.rate, kind.channels},
                                  testsupport::Sine(kind.rate / 2, kind.channels, kind.rate,
                                                    kind.channels == 1 ? 330 : 440, 12000));
            const std::string mode = kind.channels == 1 ? " -m m" : "";
            const std::string command =
                "lame --quiet" + mode + " '" + wav + "' '" + FixtureOf(kind) + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }
    static void TearDownTestSuite() {
        delete fixtures;
        fixtures = nullptr;
    }
    // Chooses by the channel count alone, so a new kind with one or two channels would share an
    // existing file.
    static std::string FixtureOf(SourceKind kind) {
        return fixtures->File(kind.channels == 1 ? "mono.mp3" : "stereo.mp3");
    }

    // A fresh folder inside the case's own.
    std::string Folder(const std::string& name) {
        // Missing parents are made too, so a name such as "lib/e.mp3" puts a folder inside
        // another.
        const std::string path = dir.File(name);
        fs::create_directories(path);
        return path;
    }
    static void PutMp3(const std::string& path, SourceKind kind) {
        // copy_file throws if the target exists, so a case cannot overwrite a file by mistake.
        fs::copy_file(FixtureOf(kind), path);
    }
    // The WAV beside `mp3` holds what mpg123 decodes from it, in a header that says so.
    static void ExpectExpandedFrom(const std::string& wavPath, const std::string& mp3,
                                   SourceKind kind) {
        SCOPED_TRACE(wavPath);
        const std::string wav = ReadFile(wavPath);
        // Ends the check here if the file is too short, since the lines below read at fixed
        // offsets of a 44-byte header.
        ASSERT_GT(wav.size(), 44u);
        // The size at offset 4 leaves out the first 8 bytes, the one at offset 40 the whole
        // header: a WAV of 1044 bytes holds 1036 and 1000.
        EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
        EXPECT_EQ(Le(wav, 22, 2), kind.channels);
        EXPECT_EQ(Le(wav, 24, 4), kind.rate);
        EXPECT_EQ(Le(wav, 40, 4), wav.size() - 44);
        EXPECT_EQ(wav.substr(44), Mpg123Decode(mp3));
    }
    static std::string Mpg123Decode(const std::string& mp3) {
        std::string raw;
        // -s makes mpg123 write bare samples to its standard output, which is why they can be
        // compared with the WAV from byte 44 on.
        const std::string command = "mpg123 -q -s '" + mp3 + "'";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char chunk[65536];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
                raw.append(chunk, n);
            EXPECT_EQ(pclose(pipe), 0) << command;
        }
        // Also catches a popen that failed, as `raw` is then still empty.
        EXPECT_FALSE(raw.empty()) << command;
        return raw;
    }

    static testsupport::TempDir* fixtures;
    testsupport::TempDir dir;
};
testsupport::TempDir* Soundexpand::fixtures = nullptr;

TEST_F(Soundexpand, ExpandsEveryMp3OfAFolderAndASecondRunFindsThemExpanded) {
    const std::string folder = Folder("lib");
    // The extension counts in any mix of cases, and the WAV's own is lower case throughout.
    const std::map<std::string, SourceKind> mp3s = {
        {"b.mp3", kStereo}, {"a.mp3", kMono}, {"C.MP3", kStereo}, {"d.Mp3", kMono}};
    for (const auto& [name, kind] : mp3s)
        PutMp3(folder + "/" + name, kind);
    // Neither of these two is an MP3, and neither may earn a dot: the output below has four for
    // six files.
    WriteFile(folder + "/notes.txt", "not a sound");
    WriteFile(folder + "/mp3", "no extension");

    const ToolRun first = RunTool({"-x", folder});
    EXPECT_EQ(first.out, kExpanding + Dots(4));
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.Exit(), 0);
    // Each name is one letter and a dot before its extension, so "C.MP3" gives "C." and then
    // "C.wav".
    for (const auto& [name, kind] : mp3s)
        ExpectExpandedFrom(folder + "/" + name.substr(0, 2) + "wav", folder + "/" + name, kind);
    EXPECT_EQ(testsupport::FolderNames(folder),
              (std::vector<std::string>{"C.MP3", "C.wav", "a.mp3", "a.wav", "b.mp3", "b.wav",
                                        "d.Mp3", "d.wav", "mp3", "notes.txt"}));

    const auto expanded = testsupport::SnapshotFolder(folder);
    // Any first argument other than -d expands, hence a meaningless word here.
    const ToolRun second = RunTool({"anything", folder});
    EXPECT_EQ(second.out, kExpanding + Dots(4, kExists));
    EXPECT_EQ(second.Exit(), 0);
    EXPECT_EQ(testsupport::SnapshotFolder(folder), expanded);
}

TEST_F(Soundexpand, DeleteModeDeletesTheWavFilesOfEachFolder) {
    const std::string a = Folder("a"), b = Folder("b");
    // Upper case counts, and so does a name that is nothing but the extension. With z.wav in the
    // second folder that makes four dots after a single start message.
    for (const char* name : {"x.wav", "Y.WAV", ".wav"})
        WriteFile(a + "/" + std::string(name), "RIFF");
    PutMp3(a + "/x.mp3", kStereo);
    // The extension must match as a whole; ".wave" only begins like it.
    WriteFile(a + "/keep.wave", "kept");
    WriteFile(b + "/z.wav", "RIFF");

    const ToolRun run = RunTool({"-d", a, b});
    EXPECT_EQ(run.out, kDeleting + Dots(4));
    EXPECT_EQ(run.Exit(), 0);
    EXPECT_EQ(testsupport::FolderNames(a), (std::vector<std::string>{"keep.wave", "x.mp3"}));
    EXPECT_TRUE(testsupport::FolderNames(b).empty());
}

// Where the file system has no unnamed files, a killed expansion leaves its named temporary;
// deleting the folder's WAVs removes those of processes that are gone, and says nothing of them.
TEST_F(Soundexpand, DeleteModeRemovesTheTemporariesOfDeadExpansionsSilently) {
    // A child that has exited and been waited for supplies the number of a process that is gone;
    // the test's own number serves as that of a living one.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(::getpid());
    const std::string folder = Folder("lib");
    WriteFile(folder + "/x.wav", "RIFF");
    // Only the first two may go. The others belong to a living process, are not named after a WAV,
    // have a letter behind the number, or have no number at all.
    for (const std::string& name : {"x.wav.partial-" + dead, "gone.wav.partial-" + dead,
                                    "x.wav.partial-" + live, "notes.txt.partial-" + dead,
                                    "x.wav.partial-" + dead + "x", std::string("x.wav.partial-")})
        WriteFile(folder + "/" + name, "part");

    const ToolRun run = RunTool({"-d", folder});
    EXPECT_EQ(run.out, kDeleting + Dots(1));
    EXPECT_EQ(run.Exit(), 0);
    std::vector<std::string> kept{"notes.txt.partial-" + dead, "x.wav.partial-",
                                  "x.wav.partial-" + dead + "x", "x.wav.partial-" + live};
    // The process numbers decide the order of these names, so it cannot be written down in
    // advance.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(testsupport::FolderNames(folder), kept);
}

TEST_F(Soundexpand, DeleteModeRemovesLinksButNoFolderAndSaysSoInItsStatus) {
    const std::string folder = Folder("lib");
    WriteFile(folder + "/target.dat", "the link's target");
    ASSERT_EQ(symlink((folder + "/target.dat").c_str(), (folder + "/link.wav").c_str()), 0);
    Folder("lib/sub.wav");

    const ToolRun run = RunTool({"-d", folder});
    // The folder gets its dot as well, though it stays; only the exit status tells of the failure.
    EXPECT_EQ(run.out, kDeleting + Dots(2));
    EXPECT_EQ(run.Exit(), 1) << "the folder named like a WAV is not deleted";
    EXPECT_EQ(testsupport::FolderNames(folder),
              (std::vector<std::string>{"sub.wav", "target.dat"}));
}

struct UnlistableCase {
    const char* name;
    const char* mode;
    // A plain function pointer is enough because the lambdas in the table capture nothing. It gets
    // a path where nothing exists yet.
    void (*make)(const std::string& path);
    int error;
};

TEST_F(Soundexpand, AFolderThatCannotBeListedEndsTheRunAtOnce) {
    // A folder that exists but holds no matching file is reported with ENOENT, just like one that
    // is missing.
    const UnlistableCase cases[] = {
        {"folder without an MP3", "-x",
         [](const std::string& p) {
             fs::create_directory(p);
             WriteFile(p + "/x.wav", "RIFF");
             WriteFile(p + "/x.mp3.txt", "text");
         },
         ENOENT},
        {"missing folder", "-x", [](const std::string&) {}, ENOENT},
        {"file given as a folder", "-x", [](const std::string& p) { WriteFile(p, "a file"); },
         ENOTDIR},
        {"folder without a WAV", "-d",
         [](const std::string& p) {
             fs::create_directory(p);
             PutMp3(p + "/x.mp3", kMono);
         },
         ENOENT},
    };
    for (const UnlistableCase& uc : cases) {
        SCOPED_TRACE(uc.name);
        testsupport::TempDir root;
        const std::string a = root.File("a"), b = root.File("b");
        uc.make(a);
        fs::create_directory(b);
        PutMp3(b + "/y.mp3", kStereo);
        WriteFile(b + "/y.wav.old", "RIFF");
        const auto before = testsupport::SnapshotFolder(b);

        const ToolRun run = RunTool({uc.mode, a, b});
        const std::string& start = std::string(uc.mode) == "-d" ? kDeleting : kExpanding;
        // The whole output is compared, so a dot or a second error from folder b would fail here.
        // ENOENT is 2 on Linux, which makes the line end in "Error is 2".
        EXPECT_EQ(run.out,
                  start + "Invalid file handle. Error is " + std::to_string(uc.error) + "\n");
        EXPECT_EQ(run.Exit(), 1);
        EXPECT_EQ(testsupport::SnapshotFolder(b), before) << "the next folder is not processed";
    }
}

struct ArgumentsCase {
    std::vector<std::string> args;
    std::string out;
    int exit;
};

TEST_F(Soundexpand, WithoutAFolderOnlyTheStartMessageWithoutArgumentsAUsageLine) {
    // Without arguments the usage line goes to standard output, with status 2. "-D" and an empty
    // mode are not "-d", so they expand.
    const ArgumentsCase cases[] = {
        {{}, "Usage: soundexpand -d|-x FOLDER [FOLDER...]\n", 2},
        {{"-x"}, kExpanding, 0},
        {{"-d"}, kDeleting, 0},
        {{"-D"}, kExpanding, 0},
        {{""}, kExpanding, 0},
    };
    for (const ArgumentsCase& ac : cases) {
        SCOPED_TRACE(ac.args.empty() ? "no arguments" : "mode '" + ac.args[0] + "'");
        const ToolRun run = RunTool(ac.args);
        EXPECT_EQ(run.out, ac.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.Exit(), ac.exit);
    }
}

TEST_F(Soundexpand, FilesThatAreNoMp3AreReportedAndTheRunGoesOn) {
    const std::string folder = Folder("lib");
    std::string text;
    // Makes 11,890 bytes of text, so that the file is refused for its content and not for being
    // short; the empty d.mp3 covers that case.
    for (int i = 0; i < 500; ++i)
        text += "only text, no sound " + std::to_string(i) + "\n";
    WriteFile(folder + "/a.mp3", text);
    PutMp3(folder + "/b.mp3", kStereo);
    // Nobody writes to this pipe, so a plain blocking open would never return, and RunTool, whose
    // poll has no time limit, would hang with it.
    ASSERT_EQ(mkfifo((folder + "/c.mp3").c_str(), 0644), 0);
    WriteFile(folder + "/d.mp3", "");
    Folder("lib/e.mp3");

    const ToolRun run = RunTool({"-x", folder});
    // In listing order: a fails, b gets a bare dot, then the pipe, the empty file and the folder
    // fail alike.
    EXPECT_EQ(run.out, kExpanding + "." + kCannotOpen + "." + Dots(3, kCannotOpen));
    EXPECT_EQ(run.Exit(), 1);
    ExpectExpandedFrom(folder + "/b.wav", folder + "/b.mp3", kStereo);
    EXPECT_EQ(testsupport::FolderNames(folder),
              (std::vector<std::string>{"a.mp3", "b.mp3", "b.wav", "c.mp3", "d.mp3", "e.mp3"}));
}

TEST_F(Soundexpand, NothingThatStandsAtAWavsNameIsReplaced) {
    for (const testsupport::HostileCase& hc : testsupport::HostileCases()) {
        SCOPED_TRACE(hc.name);
        testsupport::TempDir root;
        const std::string folder = root.Path().string();
        PutMp3(folder + "/x.mp3", kMono);
        testsupport::MakeHostile(hc.kind, folder + "/x.wav");
        const auto before = testsupport::SnapshotFolder(folder);

        const ToolRun run = RunTool({"-x", folder});
        // What can be read there counts as already expanded, with status 0; anything else is a
        // failed save, with status 1. The answer depends on the user who runs the tests, so it is
        // asked for and not listed.
        const bool readable = testsupport::ReadableByThisUser(hc.kind);
        EXPECT_EQ(run.out, kExpanding + "." + (readable ? kExists : kCannotSave));
        EXPECT_EQ(run.Exit(), readable ? 0 : 1);
        EXPECT_EQ(testsupport::SnapshotFolder(folder), before);
    }
}

TEST_F(Soundexpand, AnUnwritableFolderIsReportedFileByFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; the unprivileged run covers this";
    const std::string folder = Folder("lib");
    PutMp3(folder + "/a.mp3", kMono);
    PutMp3(folder + "/b.mp3", kStereo);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const auto before = testsupport::SnapshotFolder(folder);

    const ToolRun run = RunTool({"-x", folder});
    // Write permission comes back before the checks, so that the temporary folder can be emptied
    // whatever they find.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(run.out, kExpanding + Dots(2, kCannotSave));
    EXPECT_EQ(run.Exit(), 1);
    EXPECT_EQ(testsupport::SnapshotFolder(folder), before);
}

TEST_F(Soundexpand, AnInterruptedRunLeavesNeitherAHalfWavNorATemporary) {
    const std::string folder = Folder("lib");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        PutMp3(folder + "/" + name, kStereo);
    const auto before = testsupport::SnapshotFolder(folder);

    // Half a second of stereo is 88 KB: the first WAV outgrows the limit and the program dies.
    RunOptions limited;
    // 32,768 bytes, well short of the 88,200 that 22,050 stereo frames of 16 bits take.
    limited.fileLimit = 32 * 1024;
    const ToolRun killed = RunTool({"-x", folder}, limited);
    // WTERMSIG means something only for a program that a signal ended, so the case stops here
    // otherwise.
    ASSERT_TRUE(WIFSIGNALED(killed.status));
    EXPECT_EQ(WTERMSIG(killed.status), SIGXFSZ);
    EXPECT_EQ(testsupport::SnapshotFolder(folder), before);

    const ToolRun again = RunTool({"-x", folder});
    // Three bare dots: a partial a.wav left by the killed run would show as "File already exists".
    EXPECT_EQ(again.out, kExpanding + Dots(3));
    EXPECT_EQ(again.Exit(), 0);
    ExpectExpandedFrom(folder + "/a.wav", folder + "/a.mp3", kStereo);
}

TEST_F(Soundexpand, LongPathsAreTakenWhole) {
    std::string folder = dir.Path().string();
    // Each round adds 101 characters, so the folder's path ends up between 600 and 700 long, split
    // into parts that a file system accepts.
    while (folder.size() < 600)
        folder += "/" + std::string(100, 'f');
    fs::create_directories(folder);
    // With its extension the name has 244 characters, under the usual limit of 255 for one name,
    // while the whole path is at least 845 long.
    const std::string name = std::string(240, 'n');
    PutMp3(folder + "/" + name + ".mp3", kMono);

    const ToolRun run = RunTool({"-x", folder});
    EXPECT_EQ(run.out, kExpanding + ".");
    EXPECT_EQ(run.Exit(), 0);
    ExpectExpandedFrom(folder + "/" + name + ".wav", folder + "/" + name + ".mp3", kMono);
}

// A long sound costs the program no more memory than a short one: the samples go to the WAV as
// they are decoded. The long MP3 is one encoding repeated, frames without a tag, so the decoder
// reads it as one stream of 4 minutes (42 MB of samples).
TEST_F(Soundexpand, MemoryDoesNotGrowWithTheSound) {
    const std::string in = dir.File("in.wav"), part = dir.File("part.mp3");
    constexpr uint32_t kSeconds = 10;
    testsupport::WriteWav(
        in, {kStereo.rate, kStereo.channels},
        testsupport::Sine(kStereo.rate * kSeconds, kStereo.channels, kStereo.rate, 440, 12000));
    const std::string encode = "lame --quiet -t -b 128 '" + in + "' '" + part + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
    const std::string frames = ReadFile(part);
    std::string repeated;
    // 24 times 10 seconds are 240 seconds, or 42,336,000 bytes of samples at 44,100 frames of 4
    // bytes a second.
    for (int i = 0; i < 24; ++i)
        repeated += frames;
    const std::string shortFolder = Folder("short"), longFolder = Folder("long");
    WriteFile(shortFolder + "/s.mp3", frames);
    WriteFile(longFolder + "/l.mp3", repeated);

    const ToolRun shortRun = RunTool({"-x", shortFolder});
    const ToolRun longRun = RunTool({"-x", longFolder});
    ASSERT_EQ(longRun.out, kExpanding + ".");
    ASSERT_EQ(shortRun.out, kExpanding + ".");
    const long decodedKilobytes = long(fs::file_size(longFolder + "/l.wav") / 1024);
    // The expected size is about 41,343 KB. A decoder that stopped after the first repetition
    // would leave some 1,700 KB, and the memory comparison would prove nothing.
    ASSERT_GT(decodedKilobytes, 40000);
    // The short run already holds the program and a part of samples; the long one may hold
    // a little more (allocator, page cache bookkeeping), never a fraction of the sound.
    EXPECT_LT(longRun.peakKilobytes, shortRun.peakKilobytes + decodedKilobytes / 10)
        << "short " << shortRun.peakKilobytes << " KB, long " << longRun.peakKilobytes << " KB";
    ExpectExpandedFrom(longFolder + "/l.wav", longFolder + "/l.mp3", kStereo);
}

// Several files decoded at once print and write exactly what one-at-a-time work does: every
// outcome at its own file, and of two sources of one WAV the first in listing order wins.
TEST_F(Soundexpand, ParallelDecodingPrintsAndWritesWhatOneAtATimeDoes) {
    auto makeLibrary = [](const std::string& folder) {
        fs::create_directories(folder);
        WriteFile(folder + "/bad.mp3", "not a sound at all");
        PutMp3(folder + "/have.mp3", kStereo);
        // The content is no WAV at all: the name being taken is enough for the file to be kept.
        WriteFile(folder + "/have.wav", "already here");
        for (int i = 0; i < 6; ++i)
            PutMp3(folder + "/s" + std::to_string(i) + ".mp3", i % 2 ? kMono : kStereo);
        PutMp3(folder + "/twin.MP3", kStereo);
        PutMp3(folder + "/twin.mp3", kMono);
    };
    // In listing order: bad.mp3 cannot be opened, have.mp3 finds its WAV, s0 to s5 get bare dots,
    // twin.MP3 is expanded, and twin.mp3 then finds twin.wav. Upper case sorts first, so the
    // stereo twin wins.
    const std::string want =
        kExpanding + "." + kCannotOpen + "." + kExists + Dots(6) + "." + "." + kExists;

    const std::string one = dir.File("one");
    makeLibrary(one);
    // This run has SOUNDEXPAND_JOBS unset; the loop below sets "1" explicitly, so the default is
    // compared with that as well.
    const ToolRun sequential = RunTool({"-x", one});
    EXPECT_EQ(sequential.out, want);
    EXPECT_EQ(sequential.Exit(), 1);
    ExpectExpandedFrom(one + "/twin.wav", one + "/twin.MP3", kStereo);
    const auto expanded = Contents(one);

    // The library has ten MP3s, so 16 and 64 ask for more jobs than there are files. "0" and
    // "four" are no usable counts and must still give the same result.
    for (const char* jobs : {"1", "2", "4", "16", "64", "0", "four"}) {
        SCOPED_TRACE(std::string("SOUNDEXPAND_JOBS=") + jobs);
        testsupport::TempDir root;
        const std::string folder = root.File("lib");
        makeLibrary(folder);
        RunOptions options;
        options.jobs = jobs;
        const ToolRun run = RunTool({"-x", folder}, options);
        EXPECT_EQ(run.out, sequential.out);
        EXPECT_EQ(run.Exit(), sequential.Exit());
        EXPECT_EQ(Contents(folder), expanded);
    }
}

} // namespace
