// `orvex-host render`: a practice session in virtual time. The sound written must be the slices
// the tables name, each step as long as its speed factor makes it, the ramp's factor changing
// exactly at sam.

#include "hosts/orvex-host/RenderCommand.h"
#include "platform/gfx/Png.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TimeCodedSound.h"
#include "tests/support/WavReader.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using testsupport::WavData;

constexpr int kRate = 44100;
constexpr int64_t kSilence = -1;

std::string DemoSound(const std::string& name) {
    return std::string(ORVEX_DEMO_DIR) + "/" + name;
}

class RenderTest : public testsupport::IsolatedDataHome {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    static Result Render(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = host::RunRender(args, out, err, false, testsupport::kModuleFile);
        return {status, out.str(), err.str()};
    }
    // Renders and reads back what was written to the WAV file.
    WavData RenderWav(std::vector<std::string> args) {
        const std::string wav = dir_.File("out.wav");
        args.insert(args.end(), {"--out", wav});
        const Result result = Render(args);
        EXPECT_EQ(result.status, 0) << result.err;
        auto data = testsupport::ReadWav(wav);
        EXPECT_TRUE(data.has_value());
        return data.value_or(WavData{});
    }

    testsupport::TempDir dir_;
};

bool SameFrames(const WavData& a, int64_t at, const WavData& b, int64_t from, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < 2; ++c)
            if (a.samples[size_t((at + i) * 2 + c)] != b.samples[size_t((from + i) * 2 + c)])
                return false;
    return true;
}

std::vector<int64_t> SourceFrames(const WavData& out) {
    std::vector<int64_t> frames;
    for (size_t i = 0; i + 1 < out.samples.size(); i += 2)
        frames.push_back(out.samples[i] == 0 && out.samples[i + 1] == 0
                             ? kSilence
                             : testsupport::TimeCodeFrame(out.samples[i], out.samples[i + 1]));
    return frames;
}

// The output frames where a step of a time-coded sound begins: a slice's first frame that does
// not follow on from the frame before it.
std::vector<int64_t> StepStarts(const WavData& out, int64_t beatFrames) {
    const std::vector<int64_t> source = SourceFrames(out);
    std::vector<int64_t> starts;
    for (size_t i = 0; i < source.size(); ++i)
        if (source[i] != kSilence && source[i] % beatFrames == 0 &&
            (i == 0 || source[i - 1] == kSilence || source[i - 1] != source[i] - 1))
            starts.push_back(int64_t(i));
    return starts;
}

struct ThekaCase {
    const char* sound;
    int beats;
    double seconds;
};

// The demo thekas at 0.75: the output is exactly as long as asked, and each step plays its own
// beat of the recording from that beat's first frame for three quarters of a beat.
TEST_F(RenderTest, DemoThekasPlayTheirBeatsWhereTheTablesPutThem) {
    const ThekaCase cases[] = {{"teentaal.wav", 16, 30.0},
                               {"jhaptaal.wav", 10, 12.0},
                               {"rupak.wav", 7, 8.0},
                               {"ektaal.wav", 12, 10.0}};
    for (const ThekaCase& theka : cases) {
        SCOPED_TRACE(theka.sound);
        const auto source = testsupport::ReadWav(DemoSound(theka.sound));
        ASSERT_TRUE(source.has_value());
        const WavData out =
            RenderWav({DemoSound(theka.sound), "--seconds", std::to_string(theka.seconds),
                       "--speed", "0.75", "--exact"});
        ASSERT_EQ(out.rate, kRate);
        ASSERT_EQ(out.Frames(), int64_t(std::llround(theka.seconds * kRate)));
        ASSERT_EQ(source->Frames() % theka.beats, 0);
        const int64_t beat = source->Frames() / theka.beats;
        const double step = 0.75 * double(beat);
        // The beat map holds 32-bit fractions of the sound's bytes: a slice starts where its
        // fraction falls, at the frame below.
        auto sliceStart = [&](int k) {
            const double fraction = double(float(double(k) / theka.beats));
            const auto bytes = int64_t(fraction * double(float(source->Frames() * 4)));
            return bytes / 4;
        };

        int64_t at = 0;
        for (int q = 0; at < out.Frames(); ++q) {
            SCOPED_TRACE("step " + std::to_string(q) + " at output frame " + std::to_string(at));
            const int64_t from = sliceStart(q % theka.beats);
            const int64_t shortest = int64_t(std::ceil(step - 1.0));
            const int64_t rest = out.Frames() - at;
            if (rest <= shortest) {
                EXPECT_TRUE(SameFrames(out, at, *source, from, rest));
                break;
            }
            ASSERT_TRUE(SameFrames(out, at, *source, from, shortest));
            // The next step begins within a frame of where three quarters of a beat end.
            const int64_t nextFrom = sliceStart((q + 1) % theka.beats);
            int64_t next = -1;
            for (int64_t n = shortest; n <= int64_t(std::floor(step + 1.0)); ++n) {
                const int64_t probe = std::min<int64_t>(64, out.Frames() - (at + n));
                if (probe >= 0 && SameFrames(out, at + n, *source, nextFrom, probe) &&
                    SameFrames(out, at, *source, from, n))
                    next = at + n;
            }
            ASSERT_NE(next, -1) << "no step starts within a frame of " << step << " frames";
            at = next;
        }
    }
}

struct RampCase {
    const char* ramp;
    std::function<double(int)> tempoOfCycle; // percent
};

// Riyaz from a speed factor of 1.25 (80 %): every step of cycle n lasts what the tempo of
// cycle n gives, within a frame, so the factor changes exactly at sam.
TEST_F(RenderTest, ARampRaisesTheTempoAtSam) {
    constexpr int kBeats = 8;
    constexpr int64_t kBeat = 4410;
    const RampCase cases[] = {
        {"10/1", [](int n) { return 80.0 + 10.0 * n; }},
        {"5/4:90", [](int n) { return std::min(80.0 + 5.0 * (n / 4), 90.0); }},
    };
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, kBeats, kBeat, true);
    for (const RampCase& c : cases) {
        SCOPED_TRACE(std::string("--ramp ") + c.ramp);
        const WavData out =
            RenderWav({sound, "--seconds", "12", "--speed", "1.25", "--ramp", c.ramp, "--exact"});
        const std::vector<int64_t> starts = StepStarts(out, kBeat);
        ASSERT_GT(starts.size(), size_t(10 * kBeats));
        ASSERT_EQ(starts[0], 0);
        for (size_t q = 0; q + 1 < starts.size(); ++q) {
            const int n = int(q) / kBeats;
            const double factor = double(float(100.0 / c.tempoOfCycle(n)));
            const double want = factor * double(kBeat);
            ASSERT_NEAR(double(starts[q + 1] - starts[q]), want, 1.0)
                << "step " << q << " of cycle " << n;
        }
    }
}

// The key moves the pitch, never the tempo: every step starts where it does at 0 cents, and
// the tone inside every step sounds 200 cents higher.
TEST_F(RenderTest, TheKeyMovesThePitchAndLeavesTheStepsWhereTheyAre) {
    constexpr int kBeats = 8;
    constexpr int64_t kBeat = 4410;
    constexpr int kLevel = 2000;
    constexpr double kTone = 441.0;
    // Each beat one steady level with a soft tone over it: a step's start shows as the change of
    // level, whatever the playing rate does to the samples in between, and the tone's frequency
    // tells the key.
    std::vector<int16_t> levels;
    for (int k = 0; k < kBeats; ++k)
        for (int64_t i = 0; i < kBeat; ++i) {
            const double tone = 300.0 * std::sin(2.0 * M_PI * kTone * double(i) / kRate);
            const auto sample = int16_t(std::lround(kLevel * (k + 1) + tone));
            levels.insert(levels.end(), {sample, sample});
        }
    const std::string sound = dir_.File("levels.wav");
    testsupport::WriteWav(sound, {}, levels);
    testsupport::WriteFile(
        dir_.File("levels.xpp"),
        testsupport::BeatMapFile({0, 480, 960, 1440, 1920, 2400, 2880, 3360, 3840}));
    struct Heard {
        std::vector<int64_t> changes;
        double tone = 0.0; // Hz, over the insides of the steps
    };
    auto render = [&](const std::string& key) {
        const WavData out =
            RenderWav({sound, "--seconds", "3", "--speed", "0.75", "--key", key, "--exact"});
        auto level = [&](int64_t i) { return (out.samples[size_t(i * 2)] + kLevel / 2) / kLevel; };
        Heard heard;
        for (int64_t i = 1; i < out.Frames(); ++i)
            if (level(i) != level(i - 1))
                heard.changes.push_back(i);
        // Upward zero crossings of the tone, between the first and the last of each step.
        double periods = 0.0;
        double frames = 0.0;
        for (size_t c = 0; c + 1 < heard.changes.size(); ++c) {
            double first = -1.0;
            double last = -1.0;
            int crossings = 0;
            for (int64_t i = heard.changes[c] + 8; i + 8 < heard.changes[c + 1]; ++i) {
                const double a = out.samples[size_t(i * 2)] - kLevel * level(i);
                const double b = out.samples[size_t(i * 2 + 2)] - kLevel * level(i + 1);
                if (a < 0.0 && b >= 0.0) {
                    const double at = double(i) + a / (a - b);
                    first = first < 0.0 ? at : first;
                    last = at;
                    ++crossings;
                }
            }
            if (crossings > 2) {
                periods += crossings - 1;
                frames += last - first;
            }
        }
        heard.tone = frames > 0.0 ? periods / frames * kRate : 0.0;
        return heard;
    };
    const Heard plain = render("0");
    const Heard moved = render("200");
    ASSERT_GT(plain.changes.size(), size_t(2 * kBeats));
    ASSERT_EQ(moved.changes.size(), plain.changes.size());
    for (size_t i = 0; i < plain.changes.size(); ++i)
        EXPECT_NEAR(double(moved.changes[i]), double(plain.changes[i]), 1.0) << "change " << i;
    EXPECT_NEAR(plain.tone, kTone, kTone * 0.001);
    const double raised = kTone * std::exp2(200.0 / 1200.0);
    EXPECT_NEAR(moved.tone, raised, raised * 0.001);
}

// Without --exact a step that outlasts its slice lets the slice ring on instead of playing the
// next slice's start; with it the plain jumps stand, frame for frame.
TEST_F(RenderTest, ExactPlaysThePlainStepsAndWithoutItSlowStepsRingOn) {
    constexpr int64_t kBeat = 4410;
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, 8, kBeat);
    const auto source = testsupport::ReadWav(sound);
    ASSERT_TRUE(source.has_value());
    const WavData exact = RenderWav({sound, "--seconds", "1", "--speed", "1.25", "--exact"});
    const WavData shaped = RenderWav({sound, "--seconds", "1", "--speed", "1.25"});
    ASSERT_EQ(exact.Frames(), shaped.Frames());
    // The first step's own slice is heard alike; past its end, only the exact render runs on into
    // the next slice.
    EXPECT_TRUE(SameFrames(exact, 0, *source, 0, kBeat));
    EXPECT_TRUE(SameFrames(shaped, 0, *source, 0, kBeat / 2));
    const int64_t runOn = kBeat / 5;
    EXPECT_TRUE(SameFrames(exact, kBeat, *source, kBeat, runOn));
    int64_t ranOn = 0;
    for (int64_t i = 0; i < runOn; ++i)
        ranOn += SameFrames(shaped, kBeat + i, *source, kBeat + i, 1) ? 1 : 0;
    EXPECT_EQ(ranOn, 0) << "frames of the next slice before the jump";
}

// The largest step from one sample to the next within `window` frames either side of `at`.
int MaxStepAround(const WavData& out, int64_t at, int64_t window) {
    int most = 0;
    for (int64_t i = std::max<int64_t>(0, at - window); i + 1 < std::min(out.Frames(), at + window);
         ++i)
        for (int c = 0; c < 2; ++c)
            most = std::max(most, std::abs(int(out.samples[size_t((i + 1) * 2 + c)]) -
                                           int(out.samples[size_t(i * 2 + c)])));
    return most;
}

// Below 100 % every step runs past its slice's end into its tail; the last slice's end is the
// recording's end, and the tail there must begin as smoothly as after every other slice, not
// fade the stroke to nothing first and then ring on at full level.
TEST_F(RenderTest, TheLastStepOfTheCycleRingsOnAsSmoothlyAsTheOthers) {
    struct Theka {
        const char* name;
        int beats;
    };
    const Theka thekas[] = {
        {"teentaal", 16}, {"jhaptaal", 10}, {"rupak", 7}, {"ektaal", 12}, {"keherwa", 8}};
    for (const char* file : {"keherwa.mp3", "keherwa.xpp"})
        std::filesystem::copy_file(DemoSound(file), dir_.File(file));
    for (const Theka& theka : thekas) {
        const std::string sound = std::string(theka.name) == "keherwa"
                                      ? dir_.File("keherwa.wav")
                                      : DemoSound(std::string(theka.name) + ".wav");
        for (const char* factor : {"1.1", "1.25", "1.5", "2"}) {
            SCOPED_TRACE(std::string(theka.name) + " at " + factor);
            const WavData out = RenderWav({sound, "--speed", factor, "--seconds", "16"});
            const auto source = testsupport::ReadWav(sound);
            ASSERT_TRUE(source.has_value());
            const double slice = double(source->Frames()) / theka.beats;
            const double step = slice * std::stod(factor);
            const int64_t window = kRate / 200; // 5 ms
            int atWrap = 0;
            int inside = 0;
            for (int k = 0;; ++k) {
                const auto sliceEnd = int64_t(std::llround(k * step + slice));
                if (sliceEnd + window >= out.Frames())
                    break;
                int& most = (k + 1) % theka.beats == 0 ? atWrap : inside;
                most = std::max(most, MaxStepAround(out, sliceEnd, window));
            }
            ASSERT_GT(inside, 0);
            EXPECT_LE(atWrap, inside);
        }
    }
}

TEST_F(RenderTest, AStartPointPlaysItsBeatFirst) {
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, 16, 2000);
    const WavData out = RenderWav({sound, "--seconds", "1", "--speed", "1", "--start", "0.5"});
    const std::vector<int64_t> source = SourceFrames(out);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(source[0], 8 * 2000); // beat 9 of 16
    EXPECT_EQ(source[1999], 8 * 2000 + 1999);
    EXPECT_EQ(source[2000], 9 * 2000);
}

// The demo's MP3 has no WAV: the first render expands it, to the length its beat map spans.
TEST_F(RenderTest, TheFirstLoadOfAnMp3ExpandsIt) {
    for (const char* file : {"keherwa.mp3", "keherwa.xpp"})
        std::filesystem::copy_file(DemoSound(file), dir_.File(file));
    const std::string sound = dir_.File("keherwa.wav");
    ASSERT_FALSE(std::filesystem::exists(sound));
    const Result result = Render({sound, "--seconds", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto expanded = testsupport::ReadWav(sound);
    ASSERT_TRUE(expanded.has_value());
    EXPECT_EQ(expanded->Frames(), 8 * 26460); // 8 beats at 100 bpm
    EXPECT_NE(result.out.find("tala keherwa 8 beats 4+4"), std::string::npos) << result.out;
}

struct CycleCase {
    const char* name;
    std::vector<std::string> args;
    int ticks;       // beats of the cycle, plus its end
    int vibhagTicks; // full-height ticks: where each vibhag begins, and the end
};

// Contiguous runs of pixels of one colour along a row of the picture.
int Runs(const gfx::Bitmap& picture, int y, gfx::Color colour) {
    int runs = 0;
    for (int x = 0; x < picture.Width(); ++x)
        if (picture.Pixel(x, y) == colour && (x == 0 || picture.Pixel(x - 1, y) != colour))
            ++runs;
    return runs;
}

// The tala reaches the drawn cycle: a tick per beat, full height where a vibhag begins.
TEST_F(RenderTest, TheTalaSetsTheBeatsAndTheVibhagsOfTheCycle) {
    const CycleCase cases[] = {
        {"teentaal from its name", {DemoSound("teentaal.wav")}, 17, 5},
        {"jhaptaal from its name", {DemoSound("jhaptaal.wav")}, 11, 5},
        {"rupak from its name", {DemoSound("rupak.wav")}, 8, 4},
        {"ektaal from its name", {DemoSound("ektaal.wav")}, 13, 7},
        {"the variation is teentaal", {DemoSound("teentaal-variation.wav")}, 17, 5},
        {"--tala over the name", {DemoSound("teentaal.wav"), "--tala", "jhaptaal"}, 11, 5},
        {"--beats and --groups",
         {DemoSound("teentaal.wav"), "--beats", "7", "--groups", "3,2,2"},
         8,
         4},
        {"--beats alone keeps the groups of four",
         {DemoSound("rupak.wav"), "--beats", "12"},
         13,
         4},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = dir_.File("cycle.png");
        std::vector<std::string> args = c.args;
        // Never where the marker would hide a tick.
        args.insert(args.end(), {"--seconds", "1.3", "--png", png});
        const Result result = Render(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const auto picture = gfx::ReadPng(png);
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(picture->Width(), 480);
        ASSERT_EQ(picture->Height(), 60);
        const gfx::Color black = gfx::Rgb(0, 0, 0);
        EXPECT_EQ(Runs(*picture, 0, black), c.vibhagTicks);
        EXPECT_EQ(Runs(*picture, picture->Height() - 5, black), c.ticks);
        EXPECT_EQ(Runs(*picture, 0, gfx::Rgb(255, 0, 0)), 1) << "the play marker";
    }
}

struct UsageCase {
    std::vector<std::string> args;
    const char* says;
};

TEST_F(RenderTest, BadOptionsAreUsageErrors) {
    const std::string sound = DemoSound("teentaal.wav");
    const UsageCase cases[] = {
        {{}, "no SOUND given"},
        {{sound, "--ramp", "5"}, "--ramp takes PERCENT/CYCLES[:LIMIT]"},
        {{sound, "--ramp", "5/0"}, "CYCLES a whole number from 1"},
        {{sound, "--ramp", "5/4:500"}, "LIMIT up to 400 %"},
        {{sound, "--speed", "5"}, "--speed takes a factor from 0.25 to 4"},
        {{sound, "--tala", "bhairav"}, "no tala bhairav (known: teentaal jhaptaal rupak"},
        {{sound, "--groups", "4,4"}, "--groups add up to 8 beats, the cycle has 16"},
        {{sound, "--beats", "10", "--groups", "3,3"}, "--groups add up to 6 beats"},
        {{sound, "--seconds", "0"}, "--seconds takes a duration above 0"},
        {{sound, "--start", "0.05"}, "--start takes a fraction of the cycle above 0.1"},
        {{sound, "--key"}, "--key needs a value"},
        // The control plays one octave each way: further would be clamped there unsaid.
        {{sound, "--key", "2400"}, "--key takes whole cents from -1200 to 1200"},
        {{sound, "--key", "-2400"}, "--key takes whole cents from -1200 to 1200"},
        {{sound, "--key", "1201"}, "--key takes whole cents from -1200 to 1200"},
        {{sound, "--key", "99999999999999999999"}, "--key takes whole cents"},
        {{sound, "--speed", "0.2499"}, "--speed takes a factor from 0.25 to 4"},
        {{sound, "--speed", "nan"}, "--speed takes a factor from 0.25 to 4"},
        {{sound, "--speed", "inf"}, "--speed takes a factor from 0.25 to 4"},
        {{sound, "--out"}, "--out needs a value"},
        {{sound, "other.wav"}, "unexpected argument other.wav"},
    };
    for (const UsageCase& c : cases) {
        const Result result = Render(c.args);
        EXPECT_EQ(result.status, 2) << c.says;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(RenderTest, ASoundThatDoesNotLoadIsSaidAndNothingIsRendered) {
    const std::string wav = dir_.File("out.wav");
    const Result result = Render({dir_.File("missing.wav"), "--out", wav});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Unable to load sound file."), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(wav));
}

// An output onto a file the render reads, by whatever name, would replace the only copy of a
// recording (or its beat map) with the render.
TEST_F(RenderTest, AnOutputOntoItsOwnInputIsRefusedAndNothingIsWritten) {
    const std::string sound = dir_.File("x.wav");
    testsupport::WriteWav(sound, {}, testsupport::TimeCode(44100, 2));
    testsupport::WriteFile(dir_.File("x.xpp"), testsupport::BeatMapFile({0, 480, 960, 1440}));
    std::filesystem::create_symlink("x.wav", dir_.File("link.wav"));
    std::filesystem::create_hard_link(sound, dir_.File("hard.wav"));
    std::filesystem::create_directory(dir_.File("sub"));
    std::filesystem::create_symlink("..", dir_.File("sub/up"));
    // A drone beside the sound, which --tanpura pa plays.
    testsupport::WriteWav(dir_.File("tanpura-pa.wav"), {}, testsupport::TimeCode(44100, 2));
    const std::string drone = testsupport::ReadFile(dir_.File("tanpura-pa.wav"));
    const std::string recording = testsupport::ReadFile(sound);
    const std::string beatMap = testsupport::ReadFile(dir_.File("x.xpp"));
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path()))
            names.insert(entry.path().string());
        return names;
    };
    const std::set<std::string> before = files();
    const struct {
        const char* option;
        std::string output;
    } kCases[] = {
        {"--out", sound},
        {"--out", dir_.File("sub/../x.wav")},
        {"--out", dir_.File("sub/up/x.wav")},
        {"--out", dir_.File("link.wav")},
        {"--out", dir_.File("hard.wav")},
        {"--out", dir_.File("x.xpp")},
        {"--out", dir_.File("x.mid")}, // a companion not there yet is still one
        {"--out", dir_.File("x.mp3")}, // what the WAV is expanded from
        {"--png", sound},
        {"--png", dir_.File("x.xpa")},
    };
    for (const auto& k : kCases) {
        const Result result = Render({sound, "--seconds", "1", k.option, k.output});
        EXPECT_EQ(result.status, 1) << k.output;
        EXPECT_NE(result.err.find(k.output + " is "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("which the render reads; nothing was written"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "") << k.output;
        EXPECT_EQ(testsupport::ReadFile(sound), recording) << k.output;
        EXPECT_EQ(testsupport::ReadFile(dir_.File("x.xpp")), beatMap) << k.output;
        EXPECT_EQ(files(), before) << k.output;
    }
    const Result ontoDrone =
        Render({sound, "--seconds", "1", "--tanpura", "pa", "--out", dir_.File("tanpura-pa.wav")});
    EXPECT_EQ(ontoDrone.status, 1) << ontoDrone.err;
    EXPECT_NE(ontoDrone.err.find("which the render reads; nothing was written"), std::string::npos)
        << ontoDrone.err;
    EXPECT_EQ(testsupport::ReadFile(dir_.File("tanpura-pa.wav")), drone);
    EXPECT_EQ(files(), before);
    const Result same = Render(
        {sound, "--seconds", "1", "--out", dir_.File("o.wav"), "--png", dir_.File("./o.wav")});
    EXPECT_EQ(same.status, 1);
    EXPECT_NE(same.err.find("--out and --png name the same file"), std::string::npos) << same.err;
    EXPECT_EQ(files(), before);
}

// A file system that fills up during a render: the render fails with the reason and every
// earlier output stays as it was, with nothing cut, empty or temporary left beside it.
TEST_F(RenderTest, AFullDiskFailsTheRenderAndKeepsTheEarlierFiles) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::string full = dir_.File("full");
    std::filesystem::create_directory(full);
    if (std::system(("mount -t tmpfs -o size=2m tmpfs '" + full + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no tmpfs could be mounted here";
    struct Unmount {
        std::string path;
        ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
    } unmount{full};
    const std::string sound = dir_.File("x.wav");
    testsupport::WriteWav(sound, {}, testsupport::TimeCode(44100, 2));
    const std::string wav = full + "/out.wav";
    const std::string png = full + "/out.png";
    testsupport::WriteFile(wav, "earlier recording");
    testsupport::WriteFile(png, "earlier picture");

    // 30 s of 16-bit stereo is 5.3 MB: far more than there is room for.
    const Result result = Render({sound, "--seconds", "30", "--out", wav, "--png", png});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "orvex-host render: cannot record to " + wav + ": No space left on device\n");
    EXPECT_EQ(result.out.find("audio "), std::string::npos) << result.out;
    EXPECT_EQ(testsupport::ReadFile(wav), "earlier recording");
    EXPECT_EQ(testsupport::ReadFile(png), "earlier picture");

    // A picture that does not fit either: the file system is filled to the last byte first.
    const std::string filler = full + "/filler";
    std::system(("dd if=/dev/zero of='" + filler + "' bs=4k 2>/dev/null").c_str());
    const Result picture =
        Render({sound, "--seconds", "1", "--png", full + "/new.png", "--size", "4000x2000"});
    EXPECT_EQ(picture.status, 1);
    EXPECT_NE(picture.err.find("cannot write " + full + "/new.png"), std::string::npos)
        << picture.err;
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(full))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"filler", "out.png", "out.wav"}));
}

TEST_F(RenderTest, TheSummarySaysWhatWasRendered) {
    const Result result = Render({DemoSound("teentaal.wav"), "--seconds", "30", "--speed", "0.75"});
    ASSERT_EQ(result.status, 0) << result.err;
    // 30 s at 9 s a cycle: three cycles and a third, 54 steps begun; 80 bpm at 133 %.
    for (const char* line : {"tala teentaal 16 beats 4+4+4+4\n", "steps 54\n", "speed 0.75\n",
                             "tempo 133 % (106.7 bpm)\n", "audio 30.000 s\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << " in\n" << result.out;
}

} // namespace
