// The automation-script runner in virtual time: each script's output is compared whole.

#include "hosts/orvex-host/ScriptRunner.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TimeCodedSound.h"
#include "tests/support/WavReader.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// Run feeds a whole script to a runner and hands back both output streams and the failure count,
// so a test can check what was printed apart from what was complained about.
class ScriptRunnerTest : public testsupport::IsolatedDataHome {
protected:
    struct Result {
        std::string out;
        std::string err;
        int failures;
    };
    // Each call makes a new runner, so control numbers and virtual time start afresh, while files
    // written by an earlier call in the same test can still be read.
    Result Run(const std::string& script) {
        std::ostringstream out;
        std::ostringstream err;
        int failures = 0;
        {
            // The runner lives in an inner scope so that the streams are read after its
            // destruction, with whatever it writes on the way out included.
            host::ScriptRunner runner(out, err, testsupport::kModuleFile);
            std::istringstream in(script);
            failures = runner.Run(in);
        }
        return {out.str(), err.str(), failures};
    }
};

struct ScriptCase {
    const char* name;
    const char* script;
    const char* expected;
};

// A tick due exactly when a wait ends belongs to that wait. In the third case the waits end at 150
// and 300: the ticks at 200 and 300 keep the old period of 100, and the window made at 300 takes
// the new 400 and ticks at 700. In the second case the tick at 300 finds the property cleared, and
// nothing more comes up to 850. Timer lines do not name their control, so the two ticks at 600
// look alike.
const ScriptCase kTimerCases[] = {
    {"the event timer ticks at its period",
     "param bTimerActive true\nparam TimerMillisec 300\ncreate\nwait 1000\n",
     "control 1\nready 4 at 0\nready 4 at 0\n"
     "event Timer at 300\nevent Timer at 600\nevent Timer at 900\n"},
    {"clearing bTimerActive: the next tick fires nothing, setting it again does not restart",
     "param bTimerActive true\nparam TimerMillisec 100\ncreate\nwait 250\n"
     "set bTimerActive false\nwait 100\nset bTimerActive true\nwait 500\n",
     "control 1\nready 4 at 0\nready 4 at 0\nevent Timer at 100\nevent Timer at 200\n"},
    {"TimerMillisec changed while running keeps the period until the window is re-created",
     "param bTimerActive true\nparam TimerMillisec 100\ncreate\nwait 150\n"
     "set TimerMillisec 400\nwait 150\nwindow destroy\nwindow create\nwait 400\n",
     "control 1\nready 4 at 0\nready 4 at 0\nevent Timer at 100\nevent Timer at 200\n"
     "event Timer at 300\nready 4 at 300\nevent Timer at 700\n"},
    {"bTimerActive set after the window exists fires nothing until it is re-created",
     "create\nset bTimerActive true\nwait 3000\nwindow destroy\nwindow create\nwait 1000\n",
     "control 1\nready 4 at 0\nready 4 at 0\nready 4 at 3000\nevent Timer at 4000\n"},
    {"a destroyed window takes its timers with it",
     "param bTimerActive true\nparam TimerMillisec 100\ncreate\nwindow destroy\nwait 500\n",
     "control 1\nready 4 at 0\nready 4 at 0\n"},
    {"timers of two controls tick in time order",
     "param bTimerActive true\nparam TimerMillisec 300\ncreate\n"
     "param bTimerActive true\nparam TimerMillisec 200\ncreate\nwait 600\n",
     "control 1\nready 4 at 0\nready 4 at 0\ncontrol 2\nready 4 at 0\nready 4 at 0\n"
     "event Timer at 200\nevent Timer at 300\nevent Timer at 400\nevent Timer at 600\n"
     "event Timer at 600\n"},
};

TEST_F(ScriptRunnerTest, TimersInVirtualTime) {
    for (const ScriptCase& k : kTimerCases) {
        Result r = Run(k.script);
        EXPECT_EQ(r.out, k.expected) << k.name;
        EXPECT_EQ(r.failures, 0) << k.name << "\n" << r.err;
    }
}

// Setting nLoopCount or propSpeedCurrent leaves the modified flag alone, while setting
// bckgrndColour raises it. In the text case the second control reads the value the first one
// stored, without having been given it. `dump` writes a flag as 1 where `get` writes true.
const ScriptCase kPropertyCases[] = {
    {"defaults after initialise-new",
     "create\nget bTimerActive\nget TimerMillisec\nget volume\nget bckgrndColour\n"
     "get bTimerBroadcast\nget bInitBASS\nget bSlide\nget bTalaTimer\nget bTalaCount\n"
     "get propSpeed\nget nLoopCount\nget nLoops\nget bSnapMainBeats\nmodified\n",
     "control 1\nready 4 at 0\nready 4 at 0\nbTimerActive = false\nTimerMillisec = 1000\n"
     "volume = 256\nbckgrndColour = 0x00FFFFFF\nbTimerBroadcast = false\nbInitBASS = false\n"
     "bSlide = false\nbTalaTimer = false\nbTalaCount = false\npropSpeed = 0.5\n"
     "nLoopCount = 16\nnLoops = 1\nbSnapMainBeats = true\nmodified = false\n"},
    {"handlers and the modified flag",
     "create\nset nLoopCount 12\nmodified\nset propSpeedCurrent 0.75\nmodified\n"
     "get propSpeedCurrent\nset bckgrndColour 0x000000FF\nmodified\nget bckgrndColour\n",
     "control 1\nready 4 at 0\nready 4 at 0\nmodified = false\nmodified = false\n"
     "propSpeedCurrent = 0.75\nmodified = true\nbckgrndColour = 0x000000FF\n"},
    {"shell methods", "create\ncall SetStartTime 600\ncall GetStartTime\ncall SetEndTime 5\n",
     "control 1\nready 4 at 0\nready 4 at 0\nSetStartTime\nGetStartTime = 0\nSetEndTime\n"},
    {"text values and the setting file",
     "create\nset TaalType \"teen taal\"\nget TaalType\ncreate\nget TaalType\nuse 1\n"
     "set TaalType \"\"\nget TaalType\n",
     "control 1\nready 4 at 0\nready 4 at 0\nTaalType = \"teen taal\"\ncontrol 2\n"
     "ready 4 at 0\nready 4 at 0\nTaalType = \"teen taal\"\nTaalType = \"\"\n"},
    {"dump shows fields by name in the order asked",
     "create\ndump nLoopCount propSpeed SampleLength bSnapMainBeats ChannelInfo strURL\n",
     "control 1\nready 4 at 0\nready 4 at 0\n"
     "{\"nLoopCount\":16,\"propSpeed\":0.5,\"SampleLength\":0,\"bSnapMainBeats\":1,"
     "\"ChannelInfo\":[0,0,0,0,0],\"strURL\":\"\"}\n"},
};

TEST_F(ScriptRunnerTest, PropertiesMethodsAndDump) {
    for (const ScriptCase& k : kPropertyCases) {
        Result r = Run(k.script);
        EXPECT_EQ(r.out, k.expected) << k.name;
        EXPECT_EQ(r.failures, 0) << k.name << "\n" << r.err;
    }
}

TEST_F(ScriptRunnerTest, SaveLoadResetThroughTheBag) {
    const std::string bag = DataHome().File("saved.bag");
    // The values are changed after the save, so 99 and true can come back only from the bag. The
    // reset then goes to the defaults, 256 and false, and not to the values given by `param`.
    Result r = Run("param volume 99\nparam bSlide true\ncreate\nsave \"" + bag +
                   "\"\nset volume 5\nset bSlide false\nload \"" + bag +
                   "\"\nget volume\nget bSlide\nmodified\nreset\nget volume\nget bSlide\n");
    EXPECT_EQ(r.out, "control 1\nready 4 at 0\nready 4 at 0\nvolume = 99\nbSlide = true\n"
                     "modified = false\nvolume = 256\nbSlide = false\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    // The 15 characters are exactly the first line with its newline, so the version must lead the
    // file.
    EXPECT_EQ(testsupport::ReadFile(bag).substr(0, 15), "_Version 65536\n");
}

TEST_F(ScriptRunnerTest, BadLinesAreReportedAndTheScriptGoesOn) {
    struct Case {
        const char* line;
        const char* error;
    };
    // A value is checked in two stages. The bare word `nonsense` is no script value at all,
    // whereas the quoted "loud" is a valid text that then fails to become a short. 1.5 is refused
    // rather than rounded.
    const Case cases[] = {
        {"frobnicate", "line 2: unknown command 'frobnicate'"},
        {"get noSuchProperty", "line 2: unknown member 'noSuchProperty'"},
        {"set volume \"loud\"", "line 2: 'loud' is not a short value for volume"},
        {"set volume 1.5", "line 2: '1.5' is not a short value for volume"},
        {"call GetStartTime 1", "line 2: GetStartTime takes 0 argument(s), 1 given"},
        {"call NoSuchMethod", "line 2: unknown member 'NoSuchMethod'"},
        {"set volume", "line 2: usage: set NAME VALUE"},
        {"set volume nonsense", "line 2: bad value 'nonsense'"},
        {"wait -5", "line 2: usage: wait MS (a whole number of milliseconds, 0 or more)"},
        {"use 7", "line 2: no control 7"},
        {"dump NoSuchField", "line 2: unknown field 'NoSuchField'"},
        {"get TaalType \"unterminated", "line 2: unterminated quote"},
    };
    for (const Case& k : cases) {
        Result r = Run(std::string("create\n") + k.line + "\nget volume\n");
        EXPECT_EQ(r.failures, 1) << k.line;
        EXPECT_EQ(r.err, std::string(k.error) + "\n") << k.line;
        EXPECT_NE(r.out.find("volume = 256"), std::string::npos) << k.line;
    }
    // Without a `create` there is no control to ask, and this is reported like any other bad line.
    Result none = Run("get volume\n");
    EXPECT_EQ(none.err, "line 1: no current control (use create)\n");
}

TEST_F(ScriptRunnerTest, TheSixtyFifthControlHasNoEntry) {
    std::string script;
    for (int i = 0; i < 65; ++i)
        script += "create\n";
    // There are 64 slots, numbered from 0: control 64 holds slot 63 and control 65 gets none. Its
    // nSlot reads 0, which is also a real slot number, so bHasSlot must be looked at first.
    // Destroying control 3 frees slot 2 for the next control, which is still numbered 66 because
    // control numbers are not used again.
    script += "dump nSlot bHasSlot\nuse 64\ndump nSlot bHasSlot\nuse 3\ndestroy\ncreate\n"
              "dump nSlot bHasSlot\n";
    Result r = Run(script);
    EXPECT_EQ(r.failures, 0) << r.err;
    const std::string tail = r.out.substr(r.out.find("{\"nSlot\""));
    EXPECT_EQ(tail, "{\"nSlot\":0,\"bHasSlot\":0}\n{\"nSlot\":63,\"bHasSlot\":1}\n"
                    "control 66\nready 4 at 0\nready 4 at 0\n{\"nSlot\":2,\"bHasSlot\":1}\n");
}

TEST_F(ScriptRunnerTest, bInitBASSStartsTheLibraryAtTheFirstExchangeOnly) {
    const std::string bag = DataHome().File("init.bag");
    // Written by hand with this one property, so the load brings in bInitBASS as true and nothing
    // else.
    testsupport::WriteFile(bag, "bInitBASS true\n");
    // initBass succeeds only when the library is not running already.
    Result r = Run("param bInitBASS true\ncreate\ncall initBass\ncall freeBass\nload \"" + bag +
                   "\"\ncall initBass\n");
    // The first false shows that creating the control had already started the library. The true at
    // the end shows that the load did not start it again after freeBass, although the bag asks for
    // it.
    EXPECT_EQ(r.out, "control 1\nready 4 at 0\nready 4 at 0\ninitBass = false\nfreeBass\n"
                     "initBass = true\n");
    EXPECT_EQ(r.failures, 0) << r.err;
}

// Play starts the repaint timer at 0, so it ticks at 40, 80, 120 ...: cleared at 100, the tick at
// 120 is its last.
TEST_F(ScriptRunnerTest, ClearingbTalaTimerLetsOneMoreTickStopTheRepaintTimer) {
    const std::string sound = DataHome().File("tone.wav");
    testsupport::WriteWav(sound, testsupport::WavFormat{}, std::vector<int16_t>(2 * 44100, 100));
    // The four dumps fall at 100, again at 100 just after clearing, at 119 and at 120. Clearing
    // the property therefore leaves the timer in place, and it is the tick itself that ends it.
    Result r = Run("create\ncall initBass\ncall SetURL \"" + sound +
                   "\" true false\nset bTalaTimer true\ncall Play\nwait 100\n"
                   "dump nRepaintTimer\nset bTalaTimer false\ndump nRepaintTimer\nwait 19\n"
                   "dump nRepaintTimer\nwait 1\ndump nRepaintTimer\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    EXPECT_NE(r.out.find("Play\n{\"nRepaintTimer\":2}\n{\"nRepaintTimer\":2}\n"
                         "{\"nRepaintTimer\":2}\n{\"nRepaintTimer\":0}\n"),
              std::string::npos)
        << r.out;
}

// A beat as the runner prints it.
struct PrintedBeat {
    // Virtual milliseconds, on the same clock as the script's waits.
    uint64_t at;
    // Counted from 1.
    int matra;
    // Counted from 0.
    long cycle;
    // Kept as the printed word, so a misspelt flag fails the comparison instead of turning into
    // false.
    std::string sam;
};

// Picks the beats out of the mixed output in printed order. Any other line, such as a `ready` or
// the echo of a method, stops matching before all four fields are converted and is passed over.
std::vector<PrintedBeat> PrintedBeats(const std::string& out) {
    std::vector<PrintedBeat> beats;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long at = 0;
        int matra = 0;
        long cycle = 0;
        // Room for the seven characters sscanf may store and the terminator.
        char sam[8] = {};
        if (std::sscanf(line.c_str(), "event Beat at %llu matra %d cycle %ld sam %7s", &at, &matra,
                        &cycle, sam) == 4)
            beats.push_back({at, matra, cycle, sam});
    }
    return beats;
}

// BeatScript writes this number out again as nLoopCount, so the two must change together.
constexpr int kBeatCycle = 7;
// Not a whole number of milliseconds, so that every step starts inside one.
constexpr int64_t kBeatFrames = 10007;
// Frames are turned into milliseconds at this rate, so it must be the rate of the recordings.
constexpr int kBeatRate = 44100;
// Must leave time for more than eight steps at the slowest speed tested, or ExpectBeatsAtSteps
// stops at its first check.
constexpr int kBeatPlayMs = 4000;

// Plays the sound for kBeatPlayMs with Beat events on, recording into `wav`; `shaping` sets
// properties before the load.
std::string BeatScript(const std::string& sound, const std::string& wav, const std::string& speed,
                       const std::string& shaping = "") {
    // Nothing waits before Play, so the recording and the event times both count from 0 and a
    // frame can be compared with a millisecond. The wait after Stop gives a late beat time to
    // appear, where it would upset the count.
    return "events Beat on\ncreate\ncall initBass\nrecord \"" + wav +
           "\"\nset nLoopCount 7\nset propSpeed " + speed + "\nset propSpeedCurrent " + speed +
           "\n" + shaping + "call SetURL \"" + sound + "\" true false\ncall Play\nwait " +
           std::to_string(kBeatPlayMs) + "\ncall Stop\nwait 1000\n";
}

// The output frames of a plain recording of the time-code sound where a step starts: a
// slice's first frame not following on from the frame before it (a step that runs on plays
// through the next slice's start). Only the steps that started before Stop was heard.
std::vector<int64_t> MeasuredStepStarts(const std::string& wav) {
    const auto out = testsupport::ReadWav(wav);
    std::vector<int64_t> starts;
    // A recording that cannot be read gives no starts, which the callers turn into a failure by
    // asking for a minimum number.
    if (!out.has_value())
        return starts;
    // Not -1, because frame 0 would then seem to follow on and the first step would be lost.
    int64_t previous = -2;
    // The recording is stereo, so each pair of samples is one output frame; together they tell
    // which frame of the source is playing.
    for (size_t i = 0; i + 1 < out->samples.size(); i += 2) {
        const int64_t from = testsupport::TimeCodeFrame(out->samples[i], out->samples[i + 1]);
        // Both conditions are needed. A slow step running on from frame 10006 to 10007 reaches a
        // slice's first frame without a jump and is no start. When the next step then jumps back
        // to 10007 from further on, it is one.
        if (from % kBeatFrames == 0 && from != previous + 1)
            starts.push_back(int64_t(i / 2));
        previous = from;
    }
    // Compares by multiplying, so no rounding blurs the limit: 4000 ms are 176400 frames, so a
    // start at 176399 stays and one at 176400 goes.
    std::erase_if(starts, [](int64_t frame) { return frame * 1000 >= kBeatPlayMs * kBeatRate; });
    return starts;
}

// The millisecond in which a step starting at `frame` is first heard.
uint64_t HeardMs(int64_t frame) {
    // Rounds up: frame 441 is exactly 10 ms, while frame 442 is heard in 11. The slack can take
    // the first start below 0, which is held at 0.
    return uint64_t((std::max<int64_t>(frame, 0) * 1000 + kBeatRate - 1) / kBeatRate);
}

// One beat per step, in order, matra 1 to the cycle's length, sam at matra 1 only; each at a
// millisecond that a start within `slackFrames` of the measured one is heard in.
void ExpectBeatsAtSteps(const std::vector<PrintedBeat>& beats, const std::vector<int64_t>& starts,
                        int64_t slackFrames, const std::string& out) {
    // Asks for at least nine steps, so that the turn from matra 7 back to 1 and the new cycle are
    // both seen. It also keeps an empty recording from passing with no beats at all.
    ASSERT_GT(starts.size(), size_t(kBeatCycle + 1));
    EXPECT_EQ(beats.size(), starts.size()) << out;
    // Stops at the shorter list, because a difference in count is reported above without ending
    // the check.
    for (size_t n = 0; n < std::min(beats.size(), starts.size()); ++n) {
        const PrintedBeat& b = beats[n];
        SCOPED_TRACE("beat " + std::to_string(n) + " at " + std::to_string(b.at) +
                     ", the step starts at frame " + std::to_string(starts[n]));
        // With no slack the two bounds are equal and the millisecond must match exactly. With two
        // frames, a step measured at frame 8820 may be told at 200 or 201.
        EXPECT_GE(b.at, HeardMs(starts[n] - slackFrames));
        EXPECT_LE(b.at, HeardMs(starts[n] + slackFrames));
        // Beat 6 is matra 7 of cycle 0, and beat 7 is matra 1 of cycle 1.
        EXPECT_EQ(b.matra, int(n % kBeatCycle) + 1);
        EXPECT_EQ(b.cycle, long(n / kBeatCycle));
        EXPECT_EQ(b.sam, b.matra == 1 ? "true" : "false");
    }
}

// The speed is text because it is pasted into the script as it stands.
struct BeatCase {
    const char* name;
    const char* speed;
    bool reversed; // the slices play last to first through an xp2 grid and an xp3 order
};

// Beat events tell each beat of the cycle once, in order, sam at matra 1 only, at the first
// millisecond at which the beat's slice has started: the recording's jumps say where that is.
TEST_F(ScriptRunnerTest, BeatEventsTellEachBeatWhenItsSliceStarts) {
    const BeatCase cases[] = {
        {"faster than written", "0.8", false},
        {"slower than written: each step runs on past its slice", "1.3", false},
        {"a slice order", "0.9", true}};
    for (const BeatCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A folder for each case, so that no recording of an earlier case can be measured by
        // mistake.
        testsupport::TempDir dir;
        const std::string sound =
            testsupport::WriteTimeCodedSound(dir, kBeatCycle, kBeatFrames, k.reversed);
        const std::string wav = dir.File("out.wav");
        const Result r = Run(BeatScript(sound, wav, k.speed));
        ASSERT_EQ(r.failures, 0) << r.err;
        // With the slices reversed the matras are still expected from 1 upwards: a beat is
        // numbered by its step in the cycle, not by the slice that sounds.
        ExpectBeatsAtSteps(PrintedBeats(r.out), MeasuredStepStarts(wav), 0, r.out);
    }
}

struct ShapedBeatCase {
    const char* name;
    const char* speed;
    // Whole script lines, each with its newline, since BeatScript puts the load command directly
    // after them.
    const char* shaping;
};

// A key and a tail change what a step sounds like, not when it starts: the beats still come one
// a step at its start, as the plain recording measures it. A transposed step may start up to
// two frames off, what its reader's rounding owes the steps after it.
TEST_F(ScriptRunnerTest, BeatEventsKeepToTheStepsUnderAKeyAndTails) {
    constexpr int64_t kTransposeSlackFrames = 2;
    const ShapedBeatCase cases[] = {
        {"a key up", "0.8", "set nTransposeCents 200\n"},
        {"a key down, each step running on", "1.3", "set nTransposeCents -300\n"},
        {"tails with fades", "1.3", "set nSliceEnd 2\nset nJoinFadeMs 4\n"},
        {"tails, fades and a key", "1.3",
         "set nSliceEnd 2\nset nJoinFadeMs 4\nset nTransposeCents 150\n"},
    };
    for (const ShapedBeatCase& k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::TempDir dir;
        const std::string sound = testsupport::WriteTimeCodedSound(dir, kBeatCycle, kBeatFrames);
        const std::string plain = dir.File("plain.wav");
        // The steps are measured on a plain run, because a key or a fade alters the samples that
        // carry the frame numbers. This holds as long as both runs share the sound and the speed,
        // and so the step times.
        const Result measured = Run(BeatScript(sound, plain, k.speed));
        ASSERT_EQ(measured.failures, 0) << measured.err;
        const Result r = Run(BeatScript(sound, dir.File("shaped.wav"), k.speed, k.shaping));
        ASSERT_EQ(r.failures, 0) << r.err;
        // The slack is given only where the shaping sets a key; fades and tails alone must still
        // match to the millisecond.
        const bool keyed = std::string(k.shaping).find("nTransposeCents") != std::string::npos;
        ExpectBeatsAtSteps(PrintedBeats(r.out), MeasuredStepStarts(plain),
                           keyed ? kTransposeSlackFrames : 0, r.out);
    }
}

// A section on loop: the beats are its matras only, round and round, each at its step's start
// as the recording measures it, a cycle counted at each return to the section's first.
TEST_F(ScriptRunnerTest, BeatEventsFollowASectionOnLoop) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "a slice order" : "the slices in order");
        testsupport::TempDir dir;
        const std::string sound =
            testsupport::WriteTimeCodedSound(dir, kBeatCycle, kBeatFrames, reversed);
        const std::string wav = dir.File("section.wav");
        // The section is set before the sound is loaded, through the same place in the script as
        // the shapings above.
        const Result r =
            Run(BeatScript(sound, wav, "0.9", "set nSectionFrom 3\nset nSectionTo 5\n"));
        ASSERT_EQ(r.failures, 0) << r.err;
        const std::vector<PrintedBeat> beats = PrintedBeats(r.out);
        const std::vector<int64_t> starts = MeasuredStepStarts(wav);
        // More than two rounds of the three matras, so the return to the first is seen at least
        // twice.
        ASSERT_GT(starts.size(), size_t(6));
        EXPECT_EQ(beats.size(), starts.size()) << r.out;
        for (size_t n = 0; n < std::min(beats.size(), starts.size()); ++n) {
            SCOPED_TRACE("beat " + std::to_string(n));
            // Matras keep their numbers from the whole cycle: beats 0 to 2 are matras 3 to 5 of
            // cycle 0, and beat 3 is matra 3 again in cycle 1.
            EXPECT_EQ(beats[n].matra, 3 + int(n % 3));
            EXPECT_EQ(beats[n].cycle, long(n / 3));
            // Matra 1 lies outside the section, so no beat is a sam, not even the one that opens a
            // round.
            EXPECT_EQ(beats[n].sam, "false");
            EXPECT_EQ(beats[n].at, HeardMs(starts[n]));
        }
    }
}

// Beats are printed only when a script asks for them: existing scripts' output stays as it was.
TEST_F(ScriptRunnerTest, BeatEventsArePrintedOnlyWhenAskedFor) {
    const std::string sound = DataHome().File("tone.wav");
    testsupport::WriteWav(sound, testsupport::WavFormat{}, std::vector<int16_t>(2 * 44100, 100));
    // Both runs use this same text, so the `events` line put before it is the only difference
    // between them.
    const std::string play =
        "create\ncall initBass\ncall SetURL \"" + sound + "\" true false\ncall Play\nwait 2000\n";
    const Result quiet = Run(play);
    EXPECT_EQ(quiet.failures, 0) << quiet.err;
    EXPECT_EQ(quiet.out.find("Beat"), std::string::npos) << quiet.out;
    const Result asked = Run("events Beat on\n" + play);
    // The first beat comes at 0, the moment of Play, before any waiting.
    EXPECT_NE(asked.out.find("event Beat at 0 matra 1 cycle 0 sam true\n"), std::string::npos)
        << asked.out;
    // Only Beat can be switched; Timer events are printed without being asked for, as the timer
    // cases show.
    const Result bad = Run("events Timer on\n");
    EXPECT_EQ(bad.failures, 1);
    EXPECT_NE(bad.err.find("usage: events Beat on|off"), std::string::npos) << bad.err;
}

TEST_F(ScriptRunnerTest, BadParamsAreReportedAtTheirLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    // A param is checked on its own line, before there is a control to take it. `Play` is a known
    // member but a method, so it is refused in the same words as a name that does not exist.
    const Case cases[] = {
        {"param volume loud", "line 1: bad value 'loud' for volume"},
        {"param bTimerActive maybe", "line 1: bad value 'maybe' for bTimerActive"},
        {"param noSuchName 1", "line 1: unknown property 'noSuchName'"},
        {"param Play 1", "line 1: unknown property 'Play'"},
    };
    for (const Case& k : cases) {
        // The refused param must not reach the control: it is still created and has its default
        // volume.
        Result r = Run(std::string(k.line) + "\ncreate\nget volume\n");
        EXPECT_EQ(r.err, std::string(k.error) + "\n") << k.line;
        EXPECT_NE(r.out.find("volume = 256"), std::string::npos) << k.line;
    }
    // Property names in `param` are matched without regard to case, and several params gather for
    // the one `create` that follows.
    Result lower = Run("param volume 7\nparam BTIMERACTIVE true\ncreate\nget volume\n"
                       "get bTimerActive\n");
    EXPECT_EQ(lower.failures, 0) << lower.err;
    EXPECT_NE(lower.out.find("volume = 7\nbTimerActive = true\n"), std::string::npos);
}

TEST_F(ScriptRunnerTest, VirtualTimeIsBounded) {
    // The number is the largest a signed 64-bit integer holds, so it reads as a valid wait and is
    // refused for the time it would reach. The short wait after it still works, which leaves one
    // failure.
    Result r = Run("create\nwait 9223372036854775807\nwait 1000\n");
    EXPECT_EQ(r.failures, 1);
    // Finding the text at position 0 means the message starts with it; the rest of the message is
    // left open.
    EXPECT_EQ(r.err.rfind("line 2: wait: virtual time would pass", 0), 0u) << r.err;
}

// Needs no fixture, since a word is turned into a value without a control or a data folder.
TEST(ScriptValueTest, ValuesAreTakenAsWritten) {
    using framework::VarType;
    struct Case {
        const char* word;
        VarType type;
        const char* text;
    };
    // Type Empty marks a word that must be refused. Hexadecimal is taken as a 32-bit pattern with
    // a sign: 0x80000005 is 2147483653, less 4294967296 gives -2147483643. Quotes make a text,
    // even an empty one, while a bare word other than true or false is no value.
    const Case cases[] = {
        {"true", VarType::Bool, "true"},    {"false", VarType::Bool, "false"},
        {"42", VarType::Long, "42"},        {"-7", VarType::Long, "-7"},
        {"0x00BBGGRR", VarType::Empty, ""}, {"0x80000005", VarType::Long, "-2147483643"},
        {"0xFF", VarType::Long, "255"},     {"0.5", VarType::Double, "0.5"},
        {"1e3", VarType::Double, "1000"},   {"\"a b\"", VarType::Text, "a b"},
        {"\"\"", VarType::Text, ""},        {"abc", VarType::Empty, ""},
    };
    for (const Case& k : cases) {
        auto v = host::ParseScriptValue(k.word);
        if (k.type == VarType::Empty) {
            EXPECT_FALSE(v.has_value()) << k.word;
            continue;
        }
        ASSERT_TRUE(v.has_value()) << k.word;
        // The type is checked besides the text, because a text holding 42 would print the same as
        // the number.
        EXPECT_EQ(v->Type(), k.type) << k.word;
        EXPECT_EQ(v->ToString(), k.text) << k.word;
    }
}

} // namespace
