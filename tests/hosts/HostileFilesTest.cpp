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
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::MakeFifo;
using testsupport::TempDir;
using testsupport::WriteFile;

// The three texts are kept apart because the tests judge them differently: out and err come from
// the string streams an operation is given, while processStderr is what reached descriptor 2 past
// those streams. A line printed by a library therefore cannot pass for one the host reported.
struct Outcome {
    std::string out;
    std::string err;
    std::string processStderr;
};

// Everything written to file descriptor 2 while it lives, where libraries print.
class StderrCapture {
public:
    // The redirection is made on the descriptor, so it also catches output that bypasses C++
    // streams. The old descriptor 2 has to be duplicated before dup2 replaces it, or there would
    // be nothing to put back; the members are declared in that order, and initialisation follows
    // the declarations.
    explicit StderrCapture(const std::string& path)
        : saved_(::dup(2)), file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
          path_(path) {
        ::dup2(file_, 2);
    }
    // Covers a scope left early, for example by an exception, so that later output does not keep
    // going into the file.
    ~StderrCapture() { Restore(); }
    // Puts the old descriptor 2 back and returns what was captured. It may be called again: the
    // first call does the restoring, and a later one, such as the destructor's, only reads the
    // file.
    std::string Restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            ::close(file_);
            // Marks the descriptors as given up. Without it a second call would close the same
            // numbers again, which by then may belong to other open files.
            saved_ = -1;
        }
        return testsupport::ReadFile(path_);
    }

private:
    // Duplicate of the original descriptor 2, or -1 once it has been restored.
    int saved_;
    int file_;
    std::string path_;
};

// Fills in the case's folder for each DIR: with /tmp/a, "load DIR/bag" becomes "load /tmp/a/bag".
// The search resumes where the replacement begins, so the folder's path must not itself contain
// DIR.
std::string Replaced(std::string text, const std::string& folder) {
    for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at))
        text.replace(at, 3, folder);
    return text;
}

// The C++ standard fixes the sequence mt19937 gives for a seed, so a case meets the same junk on
// each run and a failure can be repeated. Each byte is the low eight bits of one draw.
std::string RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(generator());
    return bytes;
}

// Bytes that claim to be MPEG audio: a frame sync word, or an empty ID3v2 tag before one.
const std::string kFrameSync = "\xFF\xFB";
// The length is passed because the literal contains zero bytes: built from the pointer alone, the
// string would end after four characters instead of ten.
const std::string kEmptyId3Tag("ID3\x04\0\0\0\0\0\0", 10);

// Writes 4410 frames of two-channel time code. The bytes have to be the same on each call, since
// SoundKeptAmong compares a case's file with one written afresh.
void WriteSound(const std::string& path) {
    testsupport::WriteWav(path, {}, testsupport::TimeCode(4410, 2));
}

// Ends with SetURL because the runner prints that call's result, and the cases tell a load from a
// failure by it: "SetURL = 0" or "SetURL = -1".
constexpr const char* kLoad = "create\ncall initBass\ncall SetURL \"DIR/x.wav\" true false\n";

// One row of the table. The test calls makeHostile on a new folder, runs the operation with DIR
// filled in, compares the output and finally calls check. DIR is filled in for out and err as
// well, so expected messages can name whole paths.
struct HostileCase {
    const char* name;
    std::function<void(const fs::path& folder)> makeHostile;
    // A script, with DIR for the case's folder; "inspect PATH" runs the inspector instead.
    const char* operation;
    // What standard output and the error stream must hold afterwards.
    const char* out;
    // Compared as a whole, unlike out, which need only occur somewhere in the output. An empty err
    // therefore demands silence, while an empty out demands nothing.
    const char* err;
    // What else must hold: empty, or what does not.
    std::function<std::string(const fs::path& folder)> check = {};
};

// A sound as WriteSound writes it, for comparing with what is left.
std::string SoundBytes() {
    // The sound is written to a folder of its own and read back, so the comparison covers the
    // whole file, header included, and adds nothing to the folder under test.
    TempDir scratch;
    WriteSound(scratch.File("x.wav"));
    return testsupport::ReadFile(scratch.File("x.wav"));
}

// Directory iteration has no set order, so the names pass through a set, which sorts them and
// makes the text comparable. Each name is followed by a space, so expected lists end in one too.
// Subfolders appear by name but are not entered.
std::string Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// Empty when the sound is as written and the folder holds exactly `names`.
std::string SoundKeptAmong(const fs::path& folder, const std::string& names) {
    // The content is checked before the listing, so a damaged sound is reported as such even when
    // stray files lie beside it.
    if (testsupport::ReadFile((folder / "x.wav").string()) != SoundBytes())
        return "the sound was changed";
    // An exact match catches a file left behind as well as one that vanished. Capitals sort first,
    // which is why "Tavrio" leads the list in the record case.
    if (Names(folder) != names)
        return "the folder holds " + Names(folder);
    return {};
}

// Rows do not depend on each other: each gets its own folder, and the memory limit set by the last
// one is lifted after its run. That limit is 1 << 24 = 16777216 bytes, and a 4096 by 4096 window
// has exactly that many pixels, so a buffer with more than one byte a pixel exceeds it. In that
// row the failed create uses up no number: the next window is still control 1.
const HostileCase kCases[] = {
    {"a FIFO named like the sound fails the load", [](const fs::path& d) { MakeFifo(d / "x.wav"); },
     kLoad, "message: Unable to load sound file.\nSetURL = -1\n", ""},
    {"a FIFO named like the MP3 fails its expansion",
     [](const fs::path& d) { MakeFifo(d / "x.mp3"); }, kLoad, "SetURL = -1\n", ""},
    {"a FIFO named like a companion file is an absent one",
     [](const fs::path& d) {
         // The sound itself is ordinary, so the load has to succeed, and only opening a companion
         // could block it.
         WriteSound(d / "x.wav");
         MakeFifo(d / "x.xpp");
         MakeFifo(d / "x.xpa");
     },
     kLoad, "SetURL = 0\n", ""},
    {"FIFOs named like every companion file are there but unreadable to the inspector",
     [](const fs::path& d) {
         // No x.wav is written: the inspector is expected to derive the companions' paths from the
         // sound's name and report on them all the same.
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
         // The parent folder has to exist before a FIFO can be made in it.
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
         // The files differ in how far they look like MPEG audio: a has no disguise, b starts with
         // a sync word, c has a tag and then a sync word, and d has a tag followed directly by
         // junk. The fixed seeds give each its own junk.
         WriteFile(d / "a.mp3", RandomBytes(40000, 1));
         WriteFile(d / "b.mp3", kFrameSync + RandomBytes(40000, 2));
         WriteFile(d / "c.mp3", kEmptyId3Tag + kFrameSync + RandomBytes(40000, 3));
         WriteFile(d / "d.mp3", kEmptyId3Tag + RandomBytes(40000, 4));
         // The script asks for e.wav, which does not exist, so this file is reached as the MP3 to
         // be expanded and not as the sound that was named.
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
    {"record onto a file a control reads, by any name, is refused and the run goes on",
     [](const fs::path& d) {
         WriteSound(d / "x.wav");
         // The target is relative and resolves in the link's own folder. The symbolic link can be
         // seen through by resolving paths, but the hard link below has an equally real path of
         // its own, so refusing it takes a comparison of the files themselves. The script also
         // names x.xpp and x.mid, which do not exist: they are refused as companion names, and the
         // listing checks that none was created.
         fs::create_symlink("x.wav", d / "l.wav");
         fs::create_hard_link(d / "x.wav", d / "h.wav");
     },
     "create\ncall initBass\ncall SetURL \"DIR/x.wav\" true false\nrecord DIR/x.wav\n"
     "record DIR/l.wav\nrecord DIR/h.wav\nrecord DIR/x.xpp\nrecord DIR/./x.mid\nget volume\n",
     "SetURL = 0\nvolume = 256\n",
     "line 4: record: DIR/x.wav is DIR/x.wav, which a control reads\n"
     "line 5: record: DIR/l.wav is DIR/x.wav, which a control reads\n"
     "line 6: record: DIR/h.wav is DIR/x.wav, which a control reads\n"
     "line 7: record: DIR/x.xpp is DIR/x.xpp, which a control reads\n"
     "line 8: record: DIR/./x.mid is DIR/x.mid, which a control reads\n",
     [](const fs::path& d) { return SoundKeptAmong(d, "Tavrio h.wav l.wav x.wav "); }},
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

// Supplies the registered module and one way to run an operation with its three outputs collected.
// The tests change XDG_DATA_HOME for their cases, so nothing here may rely on that variable after
// SetUp.
class HostileFilesTest : public testsupport::IsolatedDataHome {
protected:
    // The control's module is registered, as on a machine it was installed on: the runner
    // finds it by its ProgID and has nothing to say about where it came from. The registry
    // stays put while each case moves the data home.
    void SetUp() override {
        // Has to come first, because the next line already uses DataHome().
        IsolatedDataHome::SetUp();
        // Set before RunRegister, so that the registration is written to this file and later runs
        // look for it there.
        setenv("ORVEX_REGISTRY", DataHome().File("registry").c_str(), 1);
        std::ostringstream ignored;
        // A fatal failure in SetUp keeps the test body from running, so the cases never start
        // without a registered module.
        ASSERT_EQ(host::RunRegister({testsupport::kModuleFile}, true, ignored, ignored), 0);
    }
    void TearDown() override {
        // The variable belongs to the whole process and would otherwise point later tests at this
        // test's registry.
        unsetenv("ORVEX_REGISTRY");
        IsolatedDataHome::TearDown();
    }

    // Return codes are ignored here: whether an operation failed is judged from the texts, which
    // also say why.
    Outcome Run(const std::string& operation) {
        Outcome outcome;
        std::ostringstream out;
        std::ostringstream err;
        StderrCapture capture(captureFile_.File("stderr"));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "inspect " has eight characters, hence the substr(8) that leaves the path.
        if (operation.rfind("inspect ", 0) == 0) {
            host::RunInspect({operation.substr(8)}, out, err);
        } else {
            // The runner lives in this block, so it is destroyed before the capture ends and
            // before the streams are read; whatever it writes while closing down is still
            // collected.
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
    // A folder apart from the case's, so that the capture file does not turn up in the listings
    // that check compares.
    TempDir captureFile_;
};

// Searches subfolders too, since some cases put their FIFO in one, such as Tavrio/RGSTNG.XPG.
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
        // Set before makeHostile and the run, because a runner is to find its data home already
        // holding the hostile files.
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        k.makeHostile(folder.Path());
        // Listed before the run: afterwards a FIFO that had been replaced by a regular file would
        // no longer be found, and its loss would go unnoticed.
        const std::vector<fs::path> fifos = Fifos(folder.Path());
        const std::string dir = folder.Path().string();

        Outcome outcome;
        // The result says only whether the operation ended without help, so the lambda stores the
        // texts in outcome by reference.
        EXPECT_TRUE(testsupport::FinishesUnaided(
            folder.Path(), [&] { outcome = Run(Replaced(k.operation, dir)); }))
            << k.name << ": blocked on a FIFO";
        // Comes straight after the run, so that neither the comparisons below nor the next case
        // work under the limit. For rows that set none it changes nothing.
        testsupport::AllowAllAllocations();

        EXPECT_NE(outcome.out.find(Replaced(k.out, dir)), std::string::npos) << k.name << "\n"
                                                                             << outcome.out;
        // The messages carry script line numbers, so the exact match also proves that no other
        // line of the script failed.
        EXPECT_EQ(outcome.err, Replaced(k.err, dir)) << k.name;
        EXPECT_EQ(outcome.processStderr, "") << k.name;
        for (const fs::path& fifo : fifos)
            EXPECT_TRUE(fs::is_fifo(fifo)) << k.name << ": " << fifo << " was replaced";
        // Rows without a check hold an empty std::function, and calling that would throw.
        if (k.check) {
            EXPECT_EQ(k.check(folder.Path()), "") << k.name;
        }
    }
}

} // namespace

namespace {

// A file system filled to its last block while it lives; nothing where it cannot be mounted.
class FullFileSystem {
public:
    // The folder has to exist as a mount point. Mounting is tried only as root, and any failure
    // leaves mounted_ false, so the test can skip instead of writing to the real disk.
    explicit FullFileSystem(const fs::path& at) : at_(at) {
        fs::create_directory(at);
        mounted_ =
            ::geteuid() == 0 &&
            std::system(
                ("mount -t tmpfs -o size=1m tmpfs '" + at.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~FullFileSystem() {
        if (mounted_)
            std::system(("umount '" + at_.string() + "'").c_str());
    }
    bool Mounted() const { return mounted_; }
    // dd is given no count, so it writes until the space runs out; its failure is the aim, and the
    // status is ignored. This is separate from the constructor because the earlier files need room
    // first.
    void Fill() {
        std::system(
            ("dd if=/dev/zero of='" + (at_ / "filler").string() + "' bs=4k 2>/dev/null").c_str());
    }

private:
    fs::path at_;
    bool mounted_ = false;
};

} // namespace

// Every file a script writes on a full disk fails its line, and the file written before stays
// whole: no cut recording, no empty picture or property set, no temporary beside them.
TEST_F(HostileFilesTest, AFullDiskFailsEachWriteAndKeepsTheEarlierFiles) {
    // Declared before the file system, so it is destroyed after it: the unmount must come before
    // the folder is removed.
    TempDir folder;
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    FullFileSystem full(folder.Path() / "full");
    if (!full.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root and tmpfs";
    const fs::path f = folder.Path() / "full";
    // Written while there is still space; these contents are what must survive the failed writes.
    for (const char* name : {"r.wav", "s.png", "p.txt"})
        WriteFile(f / name, std::string("earlier ") + name);
    full.Fill();
    // Lies outside the full file system, so the load and playback work and only the three outputs
    // meet the full disk.
    WriteSound(folder.Path() / "x.wav");
    const std::string script = Replaced(
        "create\ncall initBass\ncall SetURL \"DIR/x.wav\" true false\nrecord DIR/full/r.wav\n"
        "call Play\nwait 3000\nsnapshot DIR/full/s.png\nsave DIR/full/p.txt\n",
        folder.Path().string());
    const Outcome outcome = Run(script);
    EXPECT_EQ(outcome.err,
              Replaced("line 7: cannot write DIR/full/s.png\nline 8: cannot write DIR/full/p.txt\n"
                       "line 4: cannot record to DIR/full/r.wav: No space left on device\n",
                       folder.Path().string()));
    EXPECT_EQ(outcome.processStderr, "");
    for (const char* name : {"r.wav", "s.png", "p.txt"})
        EXPECT_EQ(testsupport::ReadFile(f / name), std::string("earlier ") + name);
    EXPECT_EQ(Names(f), "filler p.txt r.wav s.png ");
}

namespace {

// Compared by address, not by text, so a row has to use this constant; a literal "register" could
// be taken for a script.
constexpr const char* kRegister = "register";

// A store of one key nested `depth` levels deep, each name `name` and a number.
std::string NestedStore(size_t depth, const std::string& name) {
    std::string text = "orvex registry 1\n[HKEY_CLASSES_ROOT";
    for (size_t level = 0; level < depth; ++level)
        text += "\\" + name + std::to_string(level);
    return text + "]\n";
}

// Names long enough that 512 levels of them take more than 64 MB written out, since every key's
// line holds its whole path.
const std::string kLongName(520, 'n');

// Works like HostileCase, except that the messages are expected on the process's standard error,
// where they need only occur; the err stream is not compared.
struct RegistryCase {
    const char* name;
    // Makes the store at DIR/registry (the registry in use) hostile.
    std::function<void(const fs::path& folder)> makeHostile;
    // kRegister, or a script.
    const char* operation;
    // Searched for as it stands, without filling in DIR, so it must not contain a path.
    const char* out;
    // The line standard error must hold, naming the file and the cause ("" for none).
    const char* stderrLine;
    std::function<std::string(const fs::path& folder)> check = {};
};

std::string StoreIs(const fs::path& folder, const std::string& bytes) {
    return testsupport::ReadFile(folder / "registry") == bytes ? "" : "the store was rewritten";
}

// The row with 512 levels sits exactly at the nesting limit, so the store can still be read and
// the size is what stops it. Written out, level k repeats k names of at least 522 bytes with
// separator and number; 1 + 2 + ... + 512 = 131328 names make at least 68553216 bytes, more than
// 64 MB = 67108864.
const RegistryCase kRegistryCases[] = {
    {"a FIFO for the store is no store", [](const fs::path& d) { MakeFifo(d / "registry"); },
     kRegister, "SELFREG_E_TYPELIB (0x80040200)",
     "orvex registry: DIR/registry: not a regular file\n"},
    {"a FIFO for the writers' lock is no lock",
     [](const fs::path& d) {
         // The lock file is made only beside the store in the data home.
         unsetenv("ORVEX_REGISTRY");
         // With the variable unset, the store and its lock are looked for here, since the data
         // home is the case's folder. The test sets the variable again after the run.
         fs::create_directory(d / "orvex");
         MakeFifo(d / "orvex/registry.lock");
     },
     kRegister, "SELFREG_E_TYPELIB (0x80040200)",
     "orvex registry: DIR/orvex/registry.lock: not a regular file\n"},
    {"a FIFO named by the store as the module is no module",
     [](const fs::path& d) {
         // A real registration goes into the case's store first, so that the result is valid in
         // all but the module's path, which is then exchanged for the FIFO's.
         std::ostringstream ignored;
         host::RunRegister({testsupport::kModuleFile}, true, ignored, ignored);
         std::string store = testsupport::ReadFile(d / "registry");
         const std::string module = testsupport::kModuleFile;
         for (size_t at = store.find(module); at != std::string::npos; at = store.find(module))
             store.replace(at, module.size(), (d / "fifo.so").string());
         WriteFile(d / "registry", store);
         MakeFifo(d / "fifo.so");
     },
     "create\n", "", ""},
    {"a store nested a million levels deep is refused by a reader",
     [](const fs::path& d) { WriteFile(d / "registry", NestedStore(1000000, "")); }, "create\n", "",
     "orvex registry: DIR/registry: keys nested more than 512 levels deep (line 2)\n",
     [](const fs::path& d) { return StoreIs(d, NestedStore(1000000, "")); }},
    {"a store nested 100 000 levels deep is refused by a writer",
     [](const fs::path& d) { WriteFile(d / "registry", NestedStore(100000, "")); }, kRegister,
     "SELFREG_E_TYPELIB (0x80040200)",
     "orvex registry: DIR/registry: keys nested more than 512 levels deep (line 2)\n",
     [](const fs::path& d) { return StoreIs(d, NestedStore(100000, "")); }},
    {"a store that a registration would take past what can be read back is left as it was",
     [](const fs::path& d) { WriteFile(d / "registry", NestedStore(512, kLongName)); }, kRegister,
     "SELFREG_E_TYPELIB (0x80040200)",
     "orvex registry: DIR/registry: the change would make the store larger than 64 MB; it is "
     "left as it was\n",
     [](const fs::path& d) { return StoreIs(d, NestedStore(512, kLongName)); }},
    {"a store that is no registry is named with the line that is not",
     [](const fs::path& d) {
         WriteFile(d / "registry", "orvex registry 1\n[HKEY_CLASSES_ROOT]\nx\n");
     },
     "create\n", "", "orvex registry: DIR/registry: a malformed value (line 3)\n"},
    {"a store that is a symbolic link is written through it",
     [](const fs::path& d) {
         // The link names a file that does not exist yet, so the registration has to create it at
         // the link's target.
         fs::create_directory(d / "real");
         fs::create_symlink("real/store", d / "registry");
     },
     kRegister, "DllRegisterServer: S_OK", "",
     [](const fs::path& d) -> std::string {
         if (!fs::is_symlink(d / "registry"))
             return "the link was replaced";
         // InprocServer32 is the key under which COM records an in-process server's module, so
         // finding it shows that the registration arrived here.
         if (testsupport::ReadFile(d / "real/store").find("InprocServer32") == std::string::npos)
             return "the store the link names was not written";
         return Names(d / "real") == "store " ? "" : "beside the store: " + Names(d / "real");
     }},
};

} // namespace

TEST_F(HostileFilesTest, RegistryHazardsNeitherHangNorCrashAndNameTheFile) {
    // Remembered because each case points ORVEX_REGISTRY at a store of its own.
    const std::string registered = DataHome().File("registry");
    for (const RegistryCase& k : kRegistryCases) {
        TempDir folder;
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        setenv("ORVEX_REGISTRY", folder.File("registry").c_str(), 1);
        k.makeHostile(folder.Path());
        const std::vector<fs::path> fifos = Fifos(folder.Path());
        const std::string dir = folder.Path().string();

        Outcome outcome;
        EXPECT_TRUE(testsupport::FinishesUnaided(
            folder.Path(),
            [&] {
                // Registration is not a script, so it bypasses Run and needs its own capture; both
                // branches fill the same outcome.
                if (k.operation == kRegister) {
                    std::ostringstream out;
                    std::ostringstream err;
                    StderrCapture capture(folder.File("stderr"));
                    host::RunRegister({testsupport::kModuleFile}, true, out, err);
                    outcome.processStderr = capture.Restore();
                    outcome.out = out.str();
                    outcome.err = err.str();
                    fs::remove(folder.File("stderr"));
                } else {
                    outcome = Run(Replaced(k.operation, dir));
                }
            }))
            << k.name << ": blocked on a FIFO";
        // Restores the fixture's registry, also after the row that unset the variable.
        setenv("ORVEX_REGISTRY", registered.c_str(), 1);

        EXPECT_NE(outcome.out.find(k.out), std::string::npos) << k.name << "\n" << outcome.out;
        // An empty stderrLine is found in any text, so such a row makes no demand on standard
        // error.
        EXPECT_NE(outcome.processStderr.find(Replaced(k.stderrLine, dir)), std::string::npos)
            << k.name << "\n"
            << outcome.processStderr;
        for (const fs::path& fifo : fifos)
            EXPECT_TRUE(fs::is_fifo(fifo)) << k.name << ": " << fifo << " was replaced";
        if (k.check) {
            EXPECT_EQ(k.check(folder.Path()), "") << k.name;
        }
    }
}
