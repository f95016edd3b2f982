// What a teacher gives beside the tabla, checked on the rendered samples: the click (the
// difference between a render with it and one without) begins at the frame where its step
// begins, whatever the factor or the ramp; the count-in; the tempo in bpm.

#include "hosts/orvex-host/RenderCommand.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TimeCodedSound.h"
#include "tests/support/WavReader.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using testsupport::WavData;

constexpr int kBeats = 8;
constexpr int64_t kBeat = 4410;
// A click is shorter than this, and the steps apart are longer.
constexpr int64_t kQuietBefore = 600;

class TeacherRenderTest : public testsupport::IsolatedDataHome {
protected:
    WavData RenderWav(std::vector<std::string> args, const std::string& name) {
        const std::string wav = dir_.File(name);
        args.insert(args.end(), {"--out", wav});
        std::ostringstream out, err;
        EXPECT_EQ(host::RunRender(args, out, err, false, testsupport::kModuleFile), 0) << err.str();
        last_ = out.str();
        return testsupport::ReadWav(wav).value_or(WavData{});
    }

    std::string Summary(std::vector<std::string> args, int status = 0) {
        std::ostringstream out, err;
        EXPECT_EQ(host::RunRender(args, out, err, false, testsupport::kModuleFile), status)
            << err.str();
        return out.str() + err.str();
    }

    testsupport::TempDir dir_;
    std::string last_;
};

// Where the strongest component within 40 cents of `hz` lies, in cents from it: the Goertzel
// power of the Hann-windowed left channel, scanned in quarter cents.
double CentsOfPeakNear(const std::vector<double>& left, int rate, double hz) {
    const size_t n = left.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = left[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1)));
    double bestCents = 0.0;
    double best = -1.0;
    for (double cents = -40.0; cents <= 40.0; cents += 0.25) {
        const double coefficient =
            2.0 * std::cos(2.0 * M_PI * hz * std::exp2(cents / 1200.0) / rate);
        double s1 = 0.0, s2 = 0.0;
        for (double x : windowed) {
            const double s0 = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > best) {
            best = power;
            bestCents = cents;
        }
    }
    return bestCents;
}

// The left channel of `with` less that of `without`, from `fromSeconds` for `seconds`.
std::vector<double> LeftDifference(const WavData& with, const WavData& without, double fromSeconds,
                                   double seconds) {
    std::vector<double> left;
    const auto from = size_t(fromSeconds * with.rate);
    const auto count = size_t(seconds * with.rate);
    for (size_t i = from; i < from + count && 2 * i < with.samples.size(); ++i)
        left.push_back(double(with.samples[2 * i]) - double(without.samples[2 * i]));
    return left;
}

std::string DemoSound(const std::string& name) {
    return std::string(ORVEX_DEMO_DIR) + "/" + name;
}

// The output frames where a step of the time-coded sound begins.
std::vector<int64_t> StepStarts(const WavData& out) {
    std::vector<int64_t> starts;
    int64_t before = -2;
    for (size_t i = 0; i + 1 < out.samples.size(); i += 2) {
        const bool silent = out.samples[i] == 0 && out.samples[i + 1] == 0;
        const int64_t frame =
            silent ? -1 : testsupport::TimeCodeFrame(out.samples[i], out.samples[i + 1]);
        if (frame >= 0 && frame % kBeat == 0 && frame != before + 1)
            starts.push_back(int64_t(i / 2));
        before = frame;
    }
    return starts;
}

// Where the clicks begin: the first frame that differs after a stretch that does not.
std::vector<int64_t> ClickStarts(const WavData& with, const WavData& without) {
    std::vector<int64_t> starts;
    int64_t same = kQuietBefore;
    const size_t n = std::min(with.samples.size(), without.samples.size());
    for (size_t i = 0; i + 1 < n; i += 2) {
        const bool differs = with.samples[i] != without.samples[i];
        if (differs && same >= kQuietBefore)
            starts.push_back(int64_t(i / 2));
        same = differs ? 0 : same + 1;
    }
    return starts;
}

struct ClickCase {
    const char* name;
    std::vector<std::string> options;
};

TEST_F(TeacherRenderTest, EveryClickBeginsAtTheFrameItsStepBegins) {
    const ClickCase cases[] = {
        {"factor 1", {"--exact"}},
        {"factor 0.5", {"--speed", "0.5", "--exact"}},
        {"factor 2", {"--speed", "2", "--exact"}},
        {"factor 1.3, joined and ringing on", {"--speed", "1.3"}},
        {"under a ramp", {"--speed", "1.6", "--ramp", "20/1", "--exact"}},
    };
    // Slices played last to first, so that every step's start shows as a jump.
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, kBeats, kBeat, true);
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {sound, "--beats", "8", "--seconds", "6"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const WavData plain = RenderWav(args, "plain.wav");
        std::vector<std::string> exact = args;
        args.push_back("--click");
        const WavData clicked = RenderWav(args, "clicked.wav");
        // Joins blur the time code where a step begins; the steps begin where they do in
        // plain jumps.
        exact.push_back("--exact");
        const std::vector<int64_t> steps = StepStarts(RenderWav(exact, "exact.wav"));
        const std::vector<int64_t> clicks = ClickStarts(clicked, plain);
        ASSERT_GT(steps.size(), size_t(kBeats));
        ASSERT_EQ(clicks.size(), steps.size());
        for (size_t q = 0; q < steps.size(); ++q)
            EXPECT_EQ(clicks[q], steps[q]) << "step " << q;
    }
}

TEST_F(TeacherRenderTest, ACountInClicksItsMatrasAndTheTablaStartsAtSamAfterThem) {
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, kBeats, kBeat);
    struct CountCase {
        std::vector<std::string> options;
        int clicks;
        double factor;
    };
    const CountCase cases[] = {
        {{"--count-in", "16"}, 16, 1.0},
        {{"--count-in", "3", "--speed", "1.5"}, 3, 1.5},
        {{"--count-in"}, kBeats, 1.0}, // alone: one cycle
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.clicks);
        std::vector<std::string> args = {sound, "--beats", "8", "--seconds", "5", "--exact"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const WavData out = RenderWav(args, "counted.wav");
        const double matra = c.factor * double(kBeat);
        const auto tablaAt = int64_t(std::llround(matra * c.clicks));
        // The tabla's first frame is the time code's frame 0 (a click is the same on both sides).
        int64_t sam = -1;
        for (size_t i = 0; i + 1 < out.samples.size() && sam < 0; i += 2)
            if (out.samples[i] == 0 && out.samples[i + 1] == -1)
                sam = int64_t(i / 2);
        EXPECT_EQ(sam, tablaAt) << "the tabla's sam, after the count-in";
        const WavData silence{out.rate, 2, std::vector<int16_t>(out.samples.size(), 0)};
        WavData countIn = out;
        countIn.samples.resize(size_t(2 * tablaAt));
        const std::vector<int64_t> clicks = ClickStarts(countIn, silence);
        ASSERT_EQ(clicks.size(), size_t(c.clicks));
        for (int k = 0; k < c.clicks; ++k)
            EXPECT_NEAR(double(clicks[size_t(k)]), matra * k, 1.0) << "click " << k;
    }
}

// The matras as heard, from the clicks: their mean spacing is the tempo.
TEST_F(TeacherRenderTest, BpmSetsTheTempoHeard) {
    struct BpmCase {
        const char* sound;
        double bpm;
    };
    const BpmCase cases[] = {{"teentaal.wav", 90.0}, {"teentaal.wav", 61.5}, {"rupak.wav", 120.0}};
    for (const BpmCase& c : cases) {
        SCOPED_TRACE(std::string(c.sound) + " at " + std::to_string(c.bpm));
        std::vector<std::string> args = {DemoSound(c.sound), "--seconds", "20", "--bpm",
                                         std::to_string(c.bpm)};
        const WavData plain = RenderWav(args, "plain.wav");
        args.push_back("--click");
        const std::vector<int64_t> clicks = ClickStarts(RenderWav(args, "clicked.wav"), plain);
        ASSERT_GT(clicks.size(), size_t(10));
        const double interval =
            double(clicks.back() - clicks.front()) / double(clicks.size() - 1) / plain.rate;
        EXPECT_NEAR(60.0 / interval, c.bpm, c.bpm * 0.001);
    }
}

TEST_F(TeacherRenderTest, BpmOutsideTheFactorsIsAUsageErrorAndAFixedSoundSaysSo) {
    const std::string teentaal = DemoSound("teentaal.wav"); // recorded at 80 bpm
    EXPECT_NE(Summary({teentaal, "--bpm", "330"}, 2).find("outside the speed factors"),
              std::string::npos);
    EXPECT_NE(Summary({teentaal, "--bpm", "19"}, 2).find("outside the speed factors"),
              std::string::npos);
    EXPECT_NE(Summary({teentaal, "--bpm", "90", "--speed", "1"}, 2).find("--bpm and --speed"),
              std::string::npos);
    // Without a beat map the sound plays at its own tempo.
    const std::string plain = dir_.File("plain.wav");
    testsupport::WriteWav(plain, {}, testsupport::TimeCode(44100, 2));
    const std::string said = Summary({plain, "--bpm", "90", "--seconds", "1"});
    EXPECT_NE(said.find("tempo fixed: no beat map"), std::string::npos) << said;
}

// Only the section's slices, each for its step's time from its own first frame, round and round.
TEST_F(TeacherRenderTest, ASectionPlaysOnlyItsMatrasEachAtItsFrame) {
    struct SectionCase {
        std::vector<std::string> options;
        int first, last; // slices
        double factor;
    };
    const SectionCase cases[] = {
        {{"--section", "9-12"}, 8, 11, 1.0},
        {{"--section", "9-12", "--speed", "0.7"}, 8, 11, 0.7},
        {{"--section", "vibhag:2", "--tala", "teentaal", "--speed", "1.5"}, 4, 7, 1.5},
        {{"--section", "16-16"}, 15, 15, 1.0},
    };
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, 16, kBeat);
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<std::string> args = {sound, "--beats", "16", "--seconds", "4", "--exact"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const WavData out = RenderWav(args, "section.wav");
        const double step = c.factor * double(kBeat);
        const auto heard = [&](int64_t i) {
            return testsupport::TimeCodeFrame(out.samples[size_t(2 * i)],
                                              out.samples[size_t(2 * i + 1)]);
        };
        ASSERT_EQ(heard(0), int64_t(c.first) * kBeat) << "the section's first matra first";
        int64_t jumpedAt = 0;
        int jumps = 0;
        for (int64_t i = 1; i < out.Frames(); ++i) {
            // Nothing but the section, a slow step ringing on past its slice at most.
            ASSERT_GE(heard(i), int64_t(c.first) * kBeat) << "frame " << i;
            ASSERT_LT(heard(i), int64_t(c.last) * kBeat + int64_t(step) + 1) << "frame " << i;
            if (heard(i) == heard(i - 1) + 1)
                continue;
            // A jump lands on a slice of the section, a whole number of steps after the last,
            // each of them its time to the frame.
            ASSERT_EQ(heard(i) % kBeat, 0) << "frame " << i;
            const double steps = std::round(double(i - jumpedAt) / step);
            ASSERT_GE(steps, 1.0);
            ASSERT_NEAR(double(i - jumpedAt), steps * step, steps) << "frame " << i;
            jumpedAt = i;
            ++jumps;
        }
        EXPECT_GT(jumps, 4);
    }
}

TEST_F(TeacherRenderTest, ASectionThatIsNoneOfTheCycleIsAUsageError) {
    const std::string teentaal = DemoSound("teentaal.wav");
    const std::pair<const char*, const char*> cases[] = {
        {"9-17", "--section takes matras A-B from 1 to 16"},
        {"12-9", "A at most B"},
        {"9", "--section takes matras"},
        {"vibhag:5", "teentaal has vibhags 1 to 4"},
        {"vibhag:x", "teentaal has vibhags 1 to 4"},
    };
    for (const auto& [section, says] : cases)
        EXPECT_NE(Summary({teentaal, "--section", section}, 2).find(says), std::string::npos)
            << section;
}

// The demo recordings are in C#4: --sa D is the key a semitone up, sample for sample.
TEST_F(TeacherRenderTest, SaMovesTheKeyFromTheRecordingsSa) {
    const std::string teentaal = DemoSound("teentaal.wav");
    const std::vector<std::string> args = {teentaal, "--seconds", "3"};
    struct SaCase {
        const char* sa;
        const char* key;
    };
    const SaCase cases[] = {{"D", "100"}, {"B", "-200"}, {"G", "600"}, {"C#5", "1200"}};
    for (const SaCase& c : cases) {
        SCOPED_TRACE(c.sa);
        std::vector<std::string> bySa = args, byKey = args;
        bySa.insert(bySa.end(), {"--sa", c.sa});
        byKey.insert(byKey.end(), {"--key", c.key});
        const WavData sa = RenderWav(bySa, "sa.wav");
        EXPECT_EQ(sa.samples, RenderWav(byKey, "key.wav").samples);
        EXPECT_NE(sa.samples, RenderWav(args, "plain.wav").samples);
    }
    EXPECT_NE(Summary({teentaal, "--sa", "D", "--key", "100"}, 2).find("--sa and --key together"),
              std::string::npos);
    EXPECT_NE(Summary({teentaal, "--sa", "H"}, 2).find("--sa takes a note"), std::string::npos);
    // A sound whose Sa is not known keeps its key, and says why.
    const std::string unknown = testsupport::WriteTimeCodedSound(dir_, 8, kBeat);
    const WavData kept = RenderWav({unknown, "--seconds", "1", "--sa", "D"}, "kept.wav");
    EXPECT_EQ(kept.samples, RenderWav({unknown, "--seconds", "1"}, "plain.wav").samples);
    EXPECT_NE(Summary({unknown, "--seconds", "1", "--sa", "D"}).find("Sa is not known"),
              std::string::npos);
}

TEST_F(TeacherRenderTest, TheNewDemoRecordingsLoadAndRenderAsTheirTala) {
    const std::pair<const char*, const char*> cases[] = {
        {"dadra.wav", "tala dadra 6 beats 3+3\n"},
        {"jhoomra.wav", "tala jhoomra 14 beats 3+4+3+4\n"},
        {"chautaal.wav", "tala chautaal 12 beats 2+2+2+2+2+2\n"},
        {"teentaal-vilambit.wav", "tala teentaal 16 beats 4+4+4+4\n"},
    };
    for (const auto& [sound, tala] : cases) {
        const std::string said = Summary({DemoSound(sound), "--seconds", "8"});
        EXPECT_NE(said.find(tala), std::string::npos) << said;
        EXPECT_EQ(said.find("steps 1\n"), std::string::npos) << "it steps on: " << said;
    }
    EXPECT_NE(Summary({DemoSound("teentaal-vilambit.wav"), "--seconds", "1"}).find("(40.0 bpm)"),
              std::string::npos)
        << "slow practice has its demo";
}

// The drone alone is the difference a render with it makes: its low Sa and its first string
// where the Sa asked for puts them, whatever the tabla or its tempo do.
TEST_F(TeacherRenderTest, TheTanpuraSoundsInTheSaAndNeverFollowsTheTempo) {
    struct DroneCase {
        const char* first;
        const char* sa;
        double lowSa, firstString; // Hz
    };
    const DroneCase cases[] = {
        {"pa", "C#", 138.5913, 207.6523}, // C#3, G#3
        {"pa", "D", 146.8324, 220.0000},  // D3, A3
        {"ma", "C#", 138.5913, 184.9972}, // F#3
        {"ni", "B", 123.4708, 233.0819},  // B2, A#3
    };
    const std::string teentaal = DemoSound("teentaal.wav");
    for (const DroneCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " in " + c.sa);
        const std::vector<std::string> args = {teentaal, "--seconds", "10", "--sa", c.sa};
        std::vector<std::string> droned = args;
        droned.insert(droned.end(), {"--tanpura", c.first});
        const WavData plain = RenderWav(args, "plain.wav");
        const WavData both = RenderWav(droned, "drone.wav");
        // Two rounds of the drone's four strings.
        const std::vector<double> drone = LeftDifference(both, plain, 1.0, 8.0);
        EXPECT_NEAR(CentsOfPeakNear(drone, both.rate, c.lowSa), 0.0, 2.0) << "the low Sa";
        EXPECT_NEAR(CentsOfPeakNear(drone, both.rate, c.firstString), 0.0, 2.0)
            << "the first string";
    }

    // The same drone under another tabla and at another tempo: the difference is the drone
    // alone, to the rounding of one sample.
    auto droneOf = [&](const std::string& sound, const char* speed) {
        const std::vector<std::string> args = {sound, "--seconds", "5", "--speed", speed};
        std::vector<std::string> droned = args;
        droned.insert(droned.end(), {"--tanpura", "pa"});
        const WavData plain = RenderWav(args, "plain.wav");
        return LeftDifference(RenderWav(droned, "drone.wav"), plain, 0.0, 5.0);
    };
    const std::vector<double> reference = droneOf(teentaal, "1");
    for (const auto& [sound, speed] :
         {std::pair{teentaal, "0.6"}, std::pair{DemoSound("rupak.wav"), "1.7"}}) {
        const std::vector<double> other = droneOf(sound, speed);
        ASSERT_EQ(other.size(), reference.size());
        double worst = 0.0;
        for (size_t i = 0; i < other.size(); ++i)
            worst = std::max(worst, std::abs(other[i] - reference[i]));
        EXPECT_LE(worst, 1.0) << sound << " at " << speed;
    }
}

// A sound whose name names no tala: its notes file does, and what does not read is told.
TEST_F(TeacherRenderTest, TheNotesFileGivesTheTalaTheNameDoesNot) {
    const std::string sound = testsupport::WriteTimeCodedSound(dir_, 7, kBeat); // tc.wav
    testsupport::WriteFile(dir_.File("tc.orvex"), "tala rupak\nsa G#\nteacher guruji\n");
    const std::string said = Summary({sound, "--seconds", "1"});
    EXPECT_NE(said.find("tala rupak 7 beats 3+2+2\n"), std::string::npos) << said;
    EXPECT_NE(said.find("tc.orvex: line 3: unknown key teacher"), std::string::npos) << said;
    // --tala still wins over the notes.
    EXPECT_NE(
        Summary({sound, "--seconds", "1", "--tala", "keherwa", "--beats", "7"}).find("beats 7\n"),
        std::string::npos);
}

} // namespace
