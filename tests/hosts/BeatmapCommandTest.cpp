// `orvex-host beatmap`: its JSON line, the xpp it writes (read back by `inspect` as the beats
// it printed), and the inputs it refuses without writing anything.

#include "hosts/orvex-host/BeatmapCommand.h"
#include "hosts/orvex-host/BeatMapReadBack.h"
#include "hosts/orvex-host/CompanionFilesCommand.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/JsonFields.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThekaRecording.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::MakeTheka;
using testsupport::ThekaPlan;
using testsupport::ThekaRecording;

// What one run of a command left behind. The statuses the tests expect are 0 for done, 1 for a
// sound, a number or a write that is refused, and 2 for arguments that cannot be read or
// contradict each other.
struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// Runs the commands in this process on string streams, so each test can compare output, errors and
// status exactly. The helpers pass arguments on untouched: a test must give full paths made with
// dir.File.
class BeatmapCommandTest : public testsupport::IsolatedDataHome {
protected:
    static Outcome Beatmap(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        // The run has its own statement because a braced list is evaluated left to right: called
        // inside the return, it would come after out and err had been read, and both would be
        // empty.
        const int status = host::RunBeatmap(args, out, err);
        return Outcome{out.str(), err.str(), status};
    }
    static Outcome Inspect(const std::string& sound) {
        std::ostringstream out, err;
        const int status = host::RunInspect({sound}, out, err);
        return Outcome{out.str(), err.str(), status};
    }
    // Writes the planned recording as a 16-bit file of two channels and hands back the recording
    // itself, whose rate, beat times and attack times are what a test measures the draft against.
    ThekaRecording Sound(const std::string& name, const ThekaPlan& plan) {
        ThekaRecording r = MakeTheka(plan);
        testsupport::WriteWav(dir.File(name), {r.rate, 2}, testsupport::ToPcm16(r.samples, 2));
        return r;
    }
    // Only names, and as a set, so a comparison does not depend on the order the directory is read
    // in. A leftover temporary file of the command would show up here as an extra name.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with a folder of
    // its own.
    testsupport::TempDir dir;
};

// Follows one draft both ways: the frames beatmap prints, and the fractions of the loop that
// inspect reads from the file beatmap wrote. The two must name the same places.
TEST_F(BeatmapCommandTest, TheWrittenXppIsReadByInspectAsThePrintedBeats) {
    const ThekaRecording r = Sound("theka.wav", testsupport::PlayedTeentaal());
    const std::string sound = dir.File("theka.wav");
    const Outcome run = Beatmap({sound, "--beats", "16", "--write"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
    EXPECT_EQ(testsupport::JsonScalar(run.out, "written"), "true");
    // JsonScalar gives a value as it stands in the JSON, so a string keeps its quotes and an
    // absent trim reads null.
    EXPECT_EQ(testsupport::JsonScalar(run.out, "xpp"), "\"" + dir.File("theka.xpp") + "\"");
    EXPECT_EQ(testsupport::JsonScalar(run.out, "cycles"), "2");
    EXPECT_EQ(testsupport::JsonScalar(run.out, "trimStartFrame"), "null");
    EXPECT_EQ(testsupport::JsonScalar(run.out, "trimEndFrame"), "null");
    EXPECT_EQ(Files(), (std::set<std::string>{"theka.wav", "theka.xpp"}));

    const std::vector<double> beats = testsupport::JsonNumbers(run.out, "beatFrames");
    const std::vector<double> seconds = testsupport::JsonNumbers(run.out, "beatSeconds");
    // Two cycles of 16 beats. The sizes are asserted, not just expected, because the loop below
    // uses one index for both lists.
    ASSERT_EQ(beats.size(), 32u);
    ASSERT_EQ(seconds.size(), 32u);
    EXPECT_EQ(testsupport::JsonNumbers(run.out, "confidence").size(), 32u);
    const double frames = std::stod(testsupport::JsonScalar(run.out, "loopFrames"));
    // With no trim at either end the loop is the whole recording, one sample of the plan for each
    // frame.
    EXPECT_EQ(frames, double(r.samples.size()));
    for (size_t b = 0; b < beats.size(); ++b)
        EXPECT_NEAR(seconds[b], beats[b] / r.rate, 1e-12) << b;

    const Outcome inspect = Inspect(sound);
    ASSERT_EQ(inspect.status, 0);
    // Path and status are looked for as one piece, so a "read" that belongs to another companion
    // file cannot satisfy this.
    EXPECT_NE(
        inspect.out.find("\"xpp\":{\"path\":\"" + dir.File("theka.xpp") + "\",\"status\":\"read\""),
        std::string::npos)
        << inspect.out;
    const std::vector<double> map = testsupport::JsonNumbers(inspect.out, "BeatMap");
    // The map has a closing entry after the last beat: 32 beats give 33 entries, the last exactly
    // 1.0, the end of the loop, and 32 slices between them.
    ASSERT_EQ(map.size(), beats.size() + 1);
    // Map entries are fractions of the loop. Times the loop's frames they are frame positions
    // again, within one frame to allow for rounding on the way through the file.
    for (size_t b = 0; b < beats.size(); ++b)
        EXPECT_NEAR(map[b] * frames, beats[b], 1.0) << "entry " << b;
    EXPECT_EQ(map.back(), 1.0);
    EXPECT_EQ(testsupport::JsonScalar(inspect.out, "nSourceSlices"), "32");
}

TEST_F(BeatmapCommandTest, AnExistingXppIsReplacedOnlyWithForce) {
    Sound("theka.wav", testsupport::PlayedTeentaal());
    const std::string sound = dir.File("theka.wav");
    const std::string xpp = dir.File("theka.xpp");
    // An earlier beat map of four beats.
    const std::string kept = testsupport::BeatMapFile({0, 480, 960, 1440});
    testsupport::WriteFile(xpp, kept);

    // The earlier file is a real beat map, so the refusal can offer --force; it must still be the
    // same byte for byte afterwards.
    const Outcome refused = Beatmap({sound, "--beats", "16", "--write"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "beatmap: " + xpp + " exists; --force replaces it\n");
    EXPECT_EQ(testsupport::ReadFile(xpp), kept);

    // Without --write nothing is written, so nothing stands in the way.
    EXPECT_EQ(Beatmap({sound, "--beats", "16"}).status, 0);
    EXPECT_EQ(testsupport::ReadFile(xpp), kept);

    const Outcome forced = Beatmap({sound, "--beats", "16", "--write", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    // "MThd" opens every standard MIDI file, but the file kept above has it too. The 33 entries
    // inspect reads next are what tell the new map of 32 beats from the old one of four.
    EXPECT_EQ(testsupport::ReadFile(xpp).substr(0, 4), "MThd");
    EXPECT_EQ(testsupport::JsonNumbers(Inspect(sound).out, "BeatMap").size(), 33u);
    EXPECT_EQ(Files(), (std::set<std::string>{"theka.wav", "theka.xpp"}));
}

// A link to nothing under the beat map's name is there too: without --force nothing is written
// through it, and it stays as it was.
TEST_F(BeatmapCommandTest, ALinkToNothingIsAnExistingName) {
    Sound("theka.wav", testsupport::PlayedTeentaal());
    const std::string sound = dir.File("theka.wav");
    const std::string xpp = dir.File("theka.xpp");
    const std::string nowhere = dir.File("elsewhere.xpp");
    // The link's target is never created. std::filesystem::exists follows links and would report
    // this name as free, so the command has to notice the link itself.
    std::filesystem::create_symlink(nowhere, xpp);

    const Outcome refused = Beatmap({sound, "--beats", "16", "--write"});
    EXPECT_EQ(refused.status, 1);
    // Unlike the refusal of an earlier beat map, this message does not offer --force.
    EXPECT_EQ(refused.err, "beatmap: " + xpp + " exists\n");
    EXPECT_TRUE(std::filesystem::is_symlink(xpp));
    // Opening the name for writing would have followed the link and created this file.
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// --force replaces an earlier beat map, never a file the beat-map reader does not read as MIDI:
// a recording named like the companion file is someone's sound.
TEST_F(BeatmapCommandTest, ForceNeverReplacesWhatIsNotAMidiBeatMap) {
    const ThekaRecording r = Sound("theka.wav", testsupport::PlayedTeentaal());
    const std::string sound = dir.File("theka.wav");
    const std::string xpp = dir.File("theka.xpp");
    const std::string recording = testsupport::ReadFile(sound);
    // The bytes are std::string because a WAV and the MIDI header contain zero bytes, which would
    // end a C string early. "MThd" and ten more bytes fill the 14 of a MIDI header, so "junk"
    // stands where the track's own mark should be.
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"a WAV", recording},
        {"text", "kept"},
        {"a MIDI header whose track is no track", "MThd" + std::string(10, '\0') + "junk"},
        {"nothing at all", ""},
    };
    for (const auto& k : kCases) {
        testsupport::WriteFile(xpp, k.bytes);
        const Outcome run = Beatmap({sound, "--beats", "16", "--write", "--force"});
        EXPECT_EQ(run.status, 1) << k.name;
        EXPECT_EQ(run.err, "beatmap: " + xpp +
                               " is not a MIDI beat map; even --force replaces "
                               "only one\n")
            << k.name;
        EXPECT_EQ(testsupport::ReadFile(xpp), k.bytes) << k.name;
        EXPECT_EQ(Files(), (std::set<std::string>{"theka.wav", "theka.xpp"})) << k.name;
    }
}

TEST_F(BeatmapCommandTest, AnMp3IsReadThroughTheEnginesDecoder) {
    const ThekaRecording r = Sound("theka.wav", testsupport::PlayedTeentaal());
    const std::string mp3 = dir.File("theka.mp3");
    // Needs the lame encoder on the path: without it the shell returns a nonzero status and the
    // test fails here instead of being skipped. The quotes keep a folder name with spaces in one
    // piece.
    ASSERT_EQ(std::system(("lame --quiet '" + dir.File("theka.wav") + "' '" + mp3 + "'").c_str()),
              0);
    const Outcome run = Beatmap({mp3, "--beats", "16"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<double> beats = testsupport::JsonNumbers(run.out, "beatFrames");
    ASSERT_EQ(beats.size(), 32u);
    for (size_t b = 1; b < beats.size(); ++b) {
        const double at = beats[b] / r.rate;
        // A negative attack time marks a beat with no attack to measure; such a beat is compared
        // with its planned time instead, within 15 ms either way.
        if (r.attackSeconds[b] >= 0) {
            // The window is lopsided: a beat may come up to 10 ms before its attack but only 1 ms
            // after it. For an attack at 2.000 s, anything from 1.990 to 2.001 s passes.
            EXPECT_GE(at - r.attackSeconds[b], -0.010) << b;
            EXPECT_LE(at - r.attackSeconds[b], 0.001) << b;
        } else {
            EXPECT_NEAR(at, r.beatSeconds[b], 0.015) << b;
        }
    }
}

TEST_F(BeatmapCommandTest, BadInputIsRefusedAndNothingIsWritten) {
    Sound("theka.wav", testsupport::PlayedTeentaal());
    // Even at 400 beats a minute, the fastest allowed, 16 beats take 16 * 60 / 400 = 2.4 s, more
    // than this sound lasts.
    ThekaPlan shortSpec = testsupport::PlayedTeentaal();
    shortSpec.cycles = 1;
    shortSpec.matras = 4; // 2 s: less than one cycle of 16 at any tempo up to 400
    Sound("short.wav", shortSpec);
    // One plain stroke every 7.5 s, with everything that could suggest a faster level or blur the
    // tempo turned off, so that 8 beats a minute is what the command finds and refuses.
    ThekaPlan slowSpec = testsupport::PlayedTeentaal();
    slowSpec.bpm = 8;
    slowSpec.matras = 4;
    slowSpec.strokesPerMatra = 1;
    slowSpec.ghosts = false;
    slowSpec.rests = {};
    slowSpec.spreadMs = 0;
    slowSpec.driftFraction = 0;
    Sound("slow.wav", slowSpec);
    // Ten seconds is long enough for 16 beats (96 a minute), so it is the silence that is refused
    // and not the length.
    testsupport::WriteWav(dir.File("silence.wav"), {44100, 2},
                          std::vector<int16_t>(2 * 44100 * 10));
    // Text under a sound's name: the content decides, not the extension.
    testsupport::WriteFile(dir.File("notes.wav"), "dha dhin dhin dha\n");
    // Taken once all the inputs are written, so any difference later comes from a command.
    const std::set<std::string> before = Files();

    // The first argument is a bare file name, and a message about the sound starts with that same
    // name; the loop puts the folder before both. The numbers sit just past their limits: 255
    // beats against 254, and 16 beats times 32 cycles = 512 against 511.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"notes.wav", "--beats", "16"}, "notes.wav is not a sound file"},
        {{"missing.wav", "--beats", "16"}, "missing.wav cannot be opened"},
        {{"silence.wav", "--beats", "16"}, "silence.wav: the sound is silent"},
        {{"short.wav", "--beats", "16"},
         "short.wav: the sound is shorter than one cycle of 16 beats at any tempo up to 400 "
         "beats per minute"},
        {{"slow.wav", "--beats", "4"},
         "slow.wav: the tempo found, 8.0 beats per minute, is "
         "outside 10 to 400"},
        {{"theka.wav", "--beats", "0"}, "--beats must be between 1 and 254"},
        {{"theka.wav", "--beats", "255"}, "--beats must be between 1 and 254"},
        {{"theka.wav", "--beats", "16", "--cycles", "32"},
         "--cycles must be at least 1, and beats times cycles at most 511 (what a beat map "
         "holds)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args[0] = dir.File(args[0]);
        // Each case asks for the write, so an unchanged folder means the refusal came before any
        // file was made.
        args.push_back("--write");
        const Outcome run = Beatmap(args);
        // A message that starts with the file's name gets the folder in front, as the command
        // prints the path it was given; one about an option is left alone.
        const std::string message =
            c.message.find(c.args[0]) == 0 ? dir.File(c.message) : c.message;
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_EQ(run.err, "beatmap: " + message + "\n");
        EXPECT_EQ(Files(), before) << c.message;
    }
}

// The demo library's own sounds, its unsteady hand and its MP3 among them, drafted without
// --cycles, by --beats or by --tala: each beat against the map the library made with them.
TEST_F(BeatmapCommandTest, TheDemoLibrarysSoundsAreDraftedWithoutCycles) {
    // The beats are kept as text because they go straight into the arguments.
    const struct {
        const char* sound;
        const char* tala;
        const char* beats;
    } demos[] = {
        {"teentaal.wav", "teentaal", "16"}, {"teentaal-uneven.wav", "teentaal", "16"},
        {"jhaptaal.wav", "jhaptaal", "10"}, {"rupak.wav", "rupak", "7"},
        {"ektaal.wav", "ektaal", "12"},     {"keherwa.mp3", "keherwa", "8"},
    };
    for (const auto& demo : demos) {
        const std::string sound = std::string(ORVEX_DEMO_DIR) + "/" + demo.sound;
        // Swaps the three letters of the extension and keeps the dot: "rupak.wav" becomes
        // "rupak.xpp".
        const std::string xpp = sound.substr(0, sound.size() - 3) + "xpp";
        const std::string bytes = testsupport::ReadFile(xpp);
        const auto truth = host::ReadBeatMapAsControl(
            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(truth) << xpp;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{sound, "--beats", demo.beats},
              std::vector<std::string>{sound, "--tala", demo.tala}}) {
            const Outcome run = Beatmap(args);
            ASSERT_EQ(run.status, 0) << demo.sound << " " << args[1] << ": " << run.err;
            EXPECT_EQ(run.err, "") << demo.sound;
            const std::vector<double> beats = testsupport::JsonNumbers(run.out, "beatFrames");
            const double frames = std::stod(testsupport::JsonScalar(run.out, "frames"));
            // The map's closing entry has no beat of its own, hence one more entry than beats.
            // Asserted because the loop below indexes the map by beat.
            ASSERT_EQ(beats.size() + 1, truth->size()) << demo.sound;
            for (size_t b = 1; b < beats.size(); ++b) {
                // The error in seconds, negative when the draft is early. At 88200 frames a map
                // entry of 0.5 is frame 44100; a beat drafted at 44000 gives -100 / 44100, about
                // -2.3 ms, which passes.
                const double e = (beats[b] - double((*truth)[b]) * frames) / 44100;
                EXPECT_GE(e, -0.010) << demo.sound << " beat " << b;
                EXPECT_LE(e, 0.001) << demo.sound << " beat " << b;
            }
        }
    }
}

// A tala's name is taken whatever its capitals here, and --beats may stand beside it as long as
// the two agree.
TEST_F(BeatmapCommandTest, TheTalaGivesTheBeats) {
    Sound("theka.wav", testsupport::PlayedTeentaal());
    const std::string theka = dir.File("theka.wav");
    const Outcome named = Beatmap({theka, "--tala", "Teentaal"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(testsupport::JsonScalar(named.out, "beats"), "16");
    const Outcome both = Beatmap({theka, "--beats", "16", "--tala", "teentaal"});
    EXPECT_EQ(both.status, 0) << both.err;

    // These are faults in the arguments, so the status is 2 and not the 1 of a refused sound. A
    // --tala with no name after it gets the same message as an unknown name.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{theka, "--beats", "12", "--tala", "teentaal"}, "teentaal has 16 beats, not 12"},
        {{theka, "--tala", "nonesuch"}, "--tala needs the name of a tala the host knows"},
        {{theka, "--tala"}, "--tala needs the name of a tala the host knows"},
    };
    for (const auto& c : refused) {
        const Outcome run = Beatmap(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST_F(BeatmapCommandTest, TwoTempoLevelsThatFitAreBothNamed) {
    // Half-matra strokes somewhat lighter than the matras: matras or subdivisions, both making
    // whole cycles.
    ThekaPlan plan = testsupport::PlayedTeentaal();
    // At 60 a minute the two cycles of 16 last 32 s. Counting the half-matra strokes as beats
    // gives 120 a minute and four cycles, which is just as whole, so the strokes alone cannot
    // decide.
    plan.bpm = 60;
    plan.ghosts = false;
    plan.rests = {};
    plan.betweenLevel = 0.5;
    Sound("theka.wav", plan);
    const Outcome run = Beatmap({dir.File("theka.wav"), "--beats", "16"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<double> candidates = testsupport::JsonNumbers(run.out, "candidates");
    ASSERT_EQ(candidates.size(), 2u) << run.out;
    EXPECT_NE(run.err.find("two tempo levels fit: "), std::string::npos) << run.err;
    std::ostringstream expected;
    // The message shows one decimal, so 60 must be written "60.0", and it names the tempos in the
    // order the JSON lists them.
    expected.precision(1);
    expected << std::fixed << "two tempo levels fit: " << candidates[0] << " bpm and "
             << candidates[1] << " bpm\n";
    EXPECT_NE(run.err.find(expected.str()), std::string::npos) << run.err;
    EXPECT_NEAR(std::max(candidates[0], candidates[1]) / std::min(candidates[0], candidates[1]), 2,
                0.05);
    // The cycles given settle it.
    const Outcome settled = Beatmap({dir.File("theka.wav"), "--beats", "16", "--cycles", "2"});
    // Two cycles make 32 beats in 32 s, which leaves only 60 a minute; with nothing left to
    // choose, the warning must be gone too.
    ASSERT_EQ(settled.status, 0) << settled.err;
    EXPECT_EQ(settled.err, "");
    EXPECT_NEAR(std::stod(testsupport::JsonScalar(settled.out, "bpm")), 60, 1);
}

// Two cycles at 60 a minute, then two at 75: a draft with beats it is unsure of is not written
// unless --keep-unsure says so; --force alone does not.
TEST_F(BeatmapCommandTest, ADraftWithUnsureBeatsIsWrittenOnlyWhenKept) {
    const std::vector<float> samples = testsupport::TempoJump();
    const std::string sound = dir.File("jump.wav");
    testsupport::WriteWav(sound, {44100, 2}, testsupport::ToPcm16(samples, 2));
    const std::set<std::string> before = Files();

    const Outcome refused = Beatmap({sound, "--beats", "8", "--write", "--force"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Files(), before);
    // Without --write an unsure draft is still a success: it is printed, and the doubtful beats
    // are only named on the error stream.
    const Outcome drafted = Beatmap({sound, "--beats", "8"});
    ASSERT_EQ(drafted.status, 0) << drafted.err;
    const std::vector<double> unsure = testsupport::JsonNumbers(drafted.out, "unsure");
    ASSERT_FALSE(unsure.empty());
    // Built from the JSON list, so both runs must name the same beats. The cast to int matters:
    // std::to_string of a double would give "16.000000" for beat 16.
    std::string named = "unsure of beats";
    for (double b : unsure)
        named += " " + std::to_string(int(b));
    EXPECT_NE(drafted.err.find(named), std::string::npos) << drafted.err;
    EXPECT_NE(refused.err.find(named), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing written (--keep-unsure writes it)"), std::string::npos)
        << refused.err;

    // No --force is needed, since the refused run above left no jump.xpp behind.
    const Outcome kept = Beatmap({sound, "--beats", "8", "--write", "--keep-unsure"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_TRUE(fs::exists(dir.File("jump.xpp")));
}

// The sounds named here do not exist, yet the status is 2 and not the 1 of a file that cannot be
// opened: the arguments are judged first. "16x" shows that a number with letters after it is not
// cut down to 16.
TEST_F(BeatmapCommandTest, UsageErrors) {
    const std::vector<std::string> cases[] = {
        {},
        {"theka.wav"},
        {"theka.wav", "--beats"},
        {"theka.wav", "--beats", "16x"},
        {"theka.wav", "--beats", "16", "--cycles", "two"},
        {"theka.wav", "--beats", "16", "--loops", "1"},
    };
    for (const auto& args : cases) {
        const Outcome run = Beatmap(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: orvex-host beatmap SOUND --beats N"), std::string::npos);
    }
}

} // namespace

// Real drum loops of known length from Debian's sample packages (lmms-common's beats, which
// scripts/install-deps installs): bars of 4 at the tempo their length gives.
struct RealLoop {
    const char* name;
    int cycles; // bars of 4 beats
};

const RealLoop kRealLoops[] = {
    {"909beat01", 2},      {"break01", 1},        {"break02", 1},      {"break03", 1},
    {"electro_beat01", 2}, {"electro_beat02", 1}, {"house_loop01", 1}, {"jungle01", 2},
};

const char* const kLoopFolder = "/usr/share/lmms/samples/beats/";
// A loop's last beat may be a little short or long of the others (jungle01's by 80 ms): its tempo
// is known to this share, far finer than a level apart (×2, ×1.5).
constexpr double kLevelShare = 0.05;

// The length the command itself reports for the loop, from which the expected tempo is worked out.
double LoopSeconds(const std::string& out) {
    return std::stod(testsupport::JsonScalar(out, "loopSeconds"));
}

TEST_F(BeatmapCommandTest, RealLoopsAreDraftedBarForBar) {
    for (const RealLoop& loop : kRealLoops) {
        const std::string sound = kLoopFolder + std::string(loop.name) + ".ogg";
        // The skip leaves the whole test at the first missing loop, so the loops after it are not
        // tried.
        if (!fs::exists(sound))
            GTEST_SKIP() << "no " << sound << ": scripts/install-deps installs lmms-common";
        const int beats = 4 * loop.cycles;

        // Given the bars, every beat is there, at the tempo the length gives.
        const Outcome given =
            Beatmap({sound, "--beats", "4", "--cycles", std::to_string(loop.cycles)});
        ASSERT_EQ(given.status, 0) << loop.name << ": " << given.err;
        // For example, two bars are 8 beats; in a loop of 4 s that is 60 * 8 / 4 = 120 a minute,
        // and the share of 0.05 accepts 114 to 126.
        const double bpm = 60.0 * beats / LoopSeconds(given.out);
        EXPECT_EQ(testsupport::JsonNumbers(given.out, "beatFrames").size(), size_t(beats))
            << loop.name;
        EXPECT_NEAR(std::stod(testsupport::JsonScalar(given.out, "bpm")), bpm, kLevelShare * bpm)
            << loop.name;

        // By the strokes alone: the right level, or two levels named, one of them right.
        const Outcome alone = Beatmap({sound, "--beats", "4"});
        ASSERT_EQ(alone.status, 0) << loop.name << ": " << alone.err;
        const double drafted = std::stod(testsupport::JsonScalar(alone.out, "bpm"));
        const std::vector<double> candidates = testsupport::JsonNumbers(alone.out, "candidates");
        // With no candidates listed this is false, and the drafted tempo has to be right by
        // itself. A draft at the wrong level passes only when the right one was offered beside it.
        const bool named = std::any_of(candidates.begin(), candidates.end(), [&](double c) {
            return std::abs(c - bpm) < kLevelShare * bpm;
        });
        EXPECT_TRUE(std::abs(drafted - bpm) < kLevelShare * bpm || named)
            << loop.name << ": drafted at " << drafted << " bpm, not " << bpm << "; " << alone.err;
    }
}
