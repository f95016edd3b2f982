// Input that fights back: special files and junk where the host and the control expect sounds,
// companion files, scripts and outputs, and windows larger than memory allows. Each case makes
// its hostile files (or conditions), runs one operation and states what must hold afterwards;
// in every case the operation returns on its own, prints nothing to the process's standard
// error and leaves each FIFO a FIFO.

#include "hosts/orvex-host/CompanionFilesCommand.h"
#include "hosts/orvex-host/ModuleRegistration.h"
#include "hosts/orvex-host/ScriptRunner.h"
#include "tests/hosts/FailingAllocation.h"
#include "tests/support/HangGuard.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/Signals.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::MakeFifo;
using testsupport::TempDir;
using testsupport::WriteFile;

struct Outcome {
    std::string out;
    std::string err;
    std::string processStderr;
};

// Everything written to file descriptor 2 while it lives, where libraries print.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& path)
        : saved_(::dup(2)), file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
          path_(path) {
        ::dup2(file_, 2);
    }
    ~StderrCapture() { Restore(); }
    std::string Restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            ::close(file_);
            saved_ = -1;
        }
        return testsupport::ReadFile(path_);
    }

private:
    int saved_;
    int file_;
    std::string path_;
};

std::string Replaced(std::string text, const std::string& folder) {
    for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at))
        text.replace(at, 3, folder);
    return text;
}

std::string RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(generator());
    return bytes;
}

// Bytes that claim to be MPEG audio: a frame sync word, or an empty ID3v2 tag before one.
const std::string kFrameSync = "\xFF\xFB";
const std::string kEmptyId3Tag("ID3\x04\0\0\0\0\0\0", 10);

void WriteSound(const std::string& path) {
    testsupport::WriteWav(path, {}, testsupport::TimeCode(4410, 2));
}

constexpr const char* kLoad = "create\ncall initBass\ncall SetURL \"DIR/x.wav\" true false\n";

struct HostileCase {
    const char* name;
    std::function<void(const fs::path& folder)> makeHostile;
    // A script, with DIR for the case's folder; "inspect PATH" runs the inspector instead.
    const char* operation;
    // What standard output and the error stream must hold afterwards.
    const char* out;
    const char* err;
};

const HostileCase kCases[] = {
    {"a FIFO named like the sound fails the load", [](const fs::path& d) { MakeFifo(d / "x.wav"); },
     kLoad, "message: Unable to load sound file.\nSetURL = -1\n", ""},
    {"a FIFO named like the MP3 fails its expansion",
     [](const fs::path& d) { MakeFifo(d / "x.mp3"); }, kLoad, "SetURL = -1\n", ""},
    {"a FIFO named like a companion file is an absent one",
     [](const fs::path& d) {
         WriteSound(d / "x.wav");
         MakeFifo(d / "x.xpp");
         MakeFifo(d / "x.xpa");
     },
     kLoad, "SetURL = 0\n", ""},
    {"FIFOs named like every companion file are there but unreadable to the inspector",
     [](const fs::path& d) {
         for (const char* ending : {"xpp", "mid", "xp2", "xp3", "xpa"})
             MakeFifo(d / (std::string("x.") + ending));
     },
     "inspect DIR/x.wav",
     "\"files\":{\"xpp\":{\"path\":\"DIR/x.xpp\",\"status\":\"unreadable\"},"
     "\"mid\":{\"path\":\"DIR/x.mid\",\"status\":\"unreadable\"},"
     "\"xp2\":{\"path\":\"DIR/x.xp2\",\"status\":\"not tried\"},"
     "\"xp3\":{\"path\":\"DIR/x.xp3\",\"status\":\"not tried\"},"
     "\"xpa\":{\"path\":\"DIR/x.xpa\",\"status\":\"unreadable\"}}",
     ""},
    {"a FIFO named like the setting file is no setting",
     [](const fs::path& d) {
         fs::create_directories(d / "Tavrio");
         MakeFifo(d / "Tavrio/RGSTNG.XPG");
     },
     "create\nget TaalType\n", "TaalType = \"\"\n", ""},
    {"a FIFO given to load is a file that cannot be read",
     [](const fs::path& d) { MakeFifo(d / "bag"); }, "create\nload DIR/bag\n", "",
     "line 2: cannot read DIR/bag\n"},
    {"a FIFO given to save is a file that cannot be written",
     [](const fs::path& d) { MakeFifo(d / "bag"); }, "create\nsave DIR/bag\n", "",
     "line 2: cannot write DIR/bag\n"},
    {"a FIFO given to snapshot is a file that cannot be written",
     [](const fs::path& d) { MakeFifo(d / "s.png"); }, "create\nsnapshot DIR/s.png\n", "",
     "line 2: cannot write DIR/s.png\n"},
    {"a FIFO given to record is a file that cannot be written",
     [](const fs::path& d) { MakeFifo(d / "r.wav"); }, "record DIR/r.wav\n", "",
     "line 1: cannot record to DIR/r.wav: not a regular file\n"},
    {"random bytes named .mp3 fail their loads quietly",
     [](const fs::path& d) {
         WriteFile(d / "a.mp3", RandomBytes(40000, 1));
         WriteFile(d / "b.mp3", kFrameSync + RandomBytes(40000, 2));
         WriteFile(d / "c.mp3", kEmptyId3Tag + kFrameSync + RandomBytes(40000, 3));
         WriteFile(d / "d.mp3", kEmptyId3Tag + RandomBytes(40000, 4));
         WriteFile(d / "e.mp3", kFrameSync + RandomBytes(40000, 5));
     },
     "create\ncall initBass\ncall SetURL \"DIR/a.mp3\" true false\n"
     "call SetURL \"DIR/b.mp3\" true false\ncall SetURL \"DIR/c.mp3\" true false\n"
     "call SetURL \"DIR/d.mp3\" true false\ncall SetURL \"DIR/e.wav\" true false\n",
     "initBass = true\nmessage: Unable to load sound file.\nSetURL = -1\n"
     "message: Unable to load sound file.\nSetURL = -1\nmessage: Unable to load sound file.\n"
     "SetURL = -1\nmessage: Unable to load sound file.\nSetURL = -1\n"
     "message: Unable to load sound file.\nSetURL = -1\n",
     ""},
    {"a window side beyond what a screen holds is refused", [](const fs::path&) {},
     "create 8193 8\ncreate 8 8193\ncreate 16384 16384\ncreate 8192 8\n", "control 1\n",
     "line 1: create: width and height must be whole numbers from 0 to 8192\n"
     "line 2: create: width and height must be whole numbers from 0 to 8192\n"
     "line 3: create: width and height must be whole numbers from 0 to 8192\n"},
    {"a window that memory cannot hold fails its command and the run goes on",
     [](const fs::path&) { testsupport::FailAllocationsAbove(size_t(1) << 24); },
     "create 4096 4096\ncreate\nget volume\n",
     "control 1\nready 4 at 0\nready 4 at 0\nvolume = 256\n",
     "line 1: create: not enough memory\n"},
};

class HostileFilesTest : public testsupport::IsolatedDataHome {
protected:
    // The control's module is registered, as on a machine it was installed on: the runner
    // finds it by its ProgID and has nothing to say about where it came from. The registry
    // stays put while each case moves the data home.
    void SetUp() override {
        IsolatedDataHome::SetUp();
        setenv("ORVEX_REGISTRY", DataHome().File("registry").c_str(), 1);
        std::ostringstream ignored;
        ASSERT_EQ(host::RunRegister({testsupport::kModuleFile}, true, ignored, ignored), 0);
    }
    void TearDown() override {
        unsetenv("ORVEX_REGISTRY");
        IsolatedDataHome::TearDown();
    }

    Outcome Run(const std::string& operation) {
        Outcome outcome;
        std::ostringstream out;
        std::ostringstream err;
        StderrCapture capture(captureFile_.File("stderr"));
        if (operation.rfind("inspect ", 0) == 0) {
            host::RunInspect({operation.substr(8)}, out, err);
        } else {
            host::ScriptRunner runner(out, err);
            std::istringstream script(operation);
            runner.Run(script);
        }
        outcome.processStderr = capture.Restore();
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

private:
    TempDir captureFile_;
};

std::vector<fs::path> Fifos(const fs::path& folder) {
    std::vector<fs::path> fifos;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_fifo())
            fifos.push_back(entry.path());
    return fifos;
}

TEST_F(HostileFilesTest, EachHostileInputFailsAloneAndNothingHangs) {
    for (const HostileCase& k : kCases) {
        // The data home is the case's folder, so that the setting file is one of its files.
        TempDir folder;
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        k.makeHostile(folder.Path());
        const std::vector<fs::path> fifos = Fifos(folder.Path());
        const std::string dir = folder.Path().string();

        Outcome outcome;
        EXPECT_TRUE(testsupport::FinishesUnaided(
            folder.Path(), [&] { outcome = Run(Replaced(k.operation, dir)); }))
            << k.name << ": blocked on a FIFO";
        testsupport::AllowAllAllocations();

        EXPECT_NE(outcome.out.find(Replaced(k.out, dir)), std::string::npos) << k.name << "\n"
                                                                             << outcome.out;
        EXPECT_EQ(outcome.err, Replaced(k.err, dir)) << k.name;
        EXPECT_EQ(outcome.processStderr, "") << k.name;
        for (const fs::path& fifo : fifos)
            EXPECT_TRUE(fs::is_fifo(fifo)) << k.name << ": " << fifo << " was replaced";
    }
}

} // namespace
