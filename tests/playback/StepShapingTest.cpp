// Joins, slice ends and transposition end to end, in virtual time: sines for smoothness and
// frequency, time codes for where every frame came from, decaying strokes for attacks.

#include "tests/playback/PlaybackFixture.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include <algorithm>
#include <cmath>

namespace playbacktest {
namespace {

using framework::Variant;

constexpr int kBeats = 16;

// The largest step from one output sample to the next, on either side.
int LargestStep(const std::vector<int16_t>& out, size_t from = 0) {
    int largest = 0;
    for (size_t i = from + 2; i < out.size(); ++i)
        largest = std::max(largest, std::abs(int(out[i]) - int(out[i - 2])));
    return largest;
}

// Output frames where playing takes up another place in the source: after a frame of
// silence, or where the source frame moves by other than `ratio` (give or take 1.5).
std::vector<size_t> Joins(const std::vector<int64_t>& frames, double ratio) {
    std::vector<size_t> joins;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i] == kSilence)
            continue;
        if (frames[i - 1] == kSilence || std::abs(double(frames[i] - frames[i - 1]) - ratio) > 1.5)
            joins.push_back(i);
    }
    return joins;
}

// Output frames where sound gives way to silence.
std::vector<size_t> SilenceStarts(const std::vector<int64_t>& frames) {
    std::vector<size_t> starts;
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] == kSilence && frames[i - 1] != kSilence)
            starts.push_back(i);
    return starts;
}

// The frequency of a sine in out[first, last) (left channel), from its first and last upward
// zero crossings, placed between samples.
double Frequency(const std::vector<int16_t>& out, size_t first, size_t last) {
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = first + 1; i < last; ++i) {
        const double a = out[2 * (i - 1)];
        const double b = out[2 * i];
        if (a < 0.0 && b >= 0.0) {
            const double at = double(i - 1) + a / (a - b);
            if (firstCrossing < 0.0)
                firstCrossing = at;
            else
                ++crossings;
            lastCrossing = at;
        }
    }
    return crossings > 0 ? double(crossings) * kRate / (lastCrossing - firstCrossing) : 0.0;
}

class StepShaping : public PlaybackTest {
protected:
    // A 16-beat loop of `samples` (stereo at kRate) with its beat map, written as `name`.
    std::string Loop(const std::string& name, const std::vector<int16_t>& samples) {
        const std::string path = dir.File(name);
        testsupport::WriteWav(path, {kRate, 2}, samples);
        BeatMap(path, EvenBeats(kBeats));
        return path;
    }
    static void Set(COrvexCtrl& c, short fadeMs, short sliceEnd, LONG cents) {
        ASSERT_TRUE(c.PutProperty("nJoinFadeMs", Variant::Short(fadeMs)).Ok());
        ASSERT_TRUE(c.PutProperty("nSliceEnd", Variant::Short(sliceEnd)).Ok());
        ASSERT_TRUE(c.PutProperty("nTransposeCents", Variant::Long(cents)).Ok());
    }
    // `frames` frames of `sound` played from its load at propSpeed `speed`.
    std::vector<int16_t> Play(COrvexCtrl& c, const std::string& sound, float speed, size_t frames) {
        c.propSpeed = speed;
        EXPECT_EQ(c.SetURL(sound, framework::kVariantTrue, framework::kVariantFalse), 0);
        EXPECT_TRUE(c.bVariable);
        c.Play();
        std::vector<int16_t> out = RenderSamples(frames);
        c.Stop();
        return out;
    }
};

// A sine whose phase does not line up at the slice starts, 16 slices of 4410 frames.
constexpr int64_t kSineSlice = 4410;
constexpr double kSineHz = 233.3;
constexpr double kSineAmplitude = 8000.0;

TEST_F(StepShaping, DefaultsAndABackToDefaultPlayExactlyAsBefore) {
    // Every step after the properties go back to their defaults is the plain step again: the
    // rate, the tail and the crossfade of the shaped steps leave nothing behind.
    const std::string sound = Sound("code.wav", kBeats * 1000);
    BeatMap(sound, EvenBeats(kBeats));
    auto c = NewControl();
    for (const float speed : {0.5f, 1.0f, 1.25f}) {
        SCOPED_TRACE("speed factor " + std::to_string(speed));
        const auto stepFrames = int64_t(1000 * speed);
        c->propSpeed = speed;
        ASSERT_EQ(c->SetURL(sound, framework::kVariantTrue, framework::kVariantFalse), 0);
        Set(*c, 5, 2, 300);
        c->Play();
        Render(size_t(stepFrames * 3 + stepFrames / 2)); // into step 3
        Set(*c, 0, 0, 0);
        Render(size_t(stepFrames - stepFrames / 2)); // to the end of step 3
        const Expected want = EvenSteps(stepFrames, 4, kBeats, 1000, kBeats * 1000)
                                  .Then(EvenSteps(stepFrames, 0, kBeats, 1000, kBeats * 1000));
        EXPECT_EQ(FirstDifference(Render(want.Size()), want.Frames()), "");
        c->Stop();
    }

    // A slice order: the first slice twice and the third twice, on an uneven grid.
    const std::string ordered = Sound("ordered.wav", 4 * 1000);
    BeatMap(ordered, EvenBeats(4));
    BeatMap(ordered, {0, 200, 300, 600, 800}, "xp2");
    Companion(ordered, "xp3", "100 0 0 2 2");
    c->propSpeed = 1.0f;
    ASSERT_EQ(c->SetURL(ordered, framework::kVariantTrue, framework::kVariantFalse), 0);
    ASSERT_TRUE(c->bSliceOrder);
    Set(*c, 20, 1, -700);
    c->Play();
    Render(4000 + 1000 + 300); // into the second step of the second pass
    Set(*c, 0, 0, 0);
    // The transposed step ends within a frame of where it would have; from the next on, the
    // plain steps exactly.
    std::vector<int64_t> got = Render(200 + 4000 + 2500 + 2);
    const auto next = std::find(got.begin() + 199, got.begin() + 202, 2000);
    ASSERT_NE(next, got.begin() + 202);
    got.erase(got.begin(), next);
    got.resize(4000 + 2500);
    const Expected want =
        Expected()
            .Run(2000, 1500)
            .Run(2000, 1000)
            .Then(Expected().Run(0, 1000).Run(0, 500).Run(2000, 1500).Run(2000, 1000));
    EXPECT_EQ(FirstDifference(got, want.Frames()), "");
}

TEST_F(StepShaping, JoinFadesSmoothEveryJumpAndChangeNothingOutsideThem) {
    const std::vector<int16_t> sine =
        testsupport::Sine(kBeats * kSineSlice, 2, kRate, kSineHz, kSineAmplitude);
    const int sineStep = LargestStep(sine);
    const std::string sound = Loop("sine.wav", sine);
    // The same loop as time code, to find where the jumps fall.
    const std::string code = Sound("code.wav", kBeats * kSineSlice);
    BeatMap(code, EvenBeats(kBeats));
    constexpr int64_t kFadeFrames = 221; // 5 ms at 44100, rounded
    auto c = NewControl();
    for (const float speed : {0.75f, 1.25f}) {
        SCOPED_TRACE("speed factor " + std::to_string(speed));
        const size_t frames = size_t(2.5 * speed * kBeats * kSineSlice);
        Set(*c, 0, 0, 0);
        const std::vector<int64_t> where = SourceFrames(Play(*c, code, speed, frames));
        const std::vector<int16_t> cut = Play(*c, sound, speed, frames);
        Set(*c, 5, 0, 0);
        const std::vector<int16_t> faded = Play(*c, sound, speed, frames);

        EXPECT_GT(LargestStep(cut), 10 * sineStep) << "the cut joins click";
        EXPECT_LE(LargestStep(faded), int(1.6 * sineStep)) << "the faded joins do not";

        // Outside the fades (from each jump on, and before each run into silence), frame for
        // frame what the cut joins give.
        std::vector<bool> inFade(frames, false);
        for (const size_t j : Joins(where, 1.0))
            for (size_t i = j; i < std::min(frames, j + size_t(kFadeFrames)); ++i)
                inFade[i] = true;
        const std::vector<size_t> silences = SilenceStarts(where);
        EXPECT_EQ(silences.empty(), speed < 1.0f) << "only slow steps run past the end";
        for (const size_t s : silences)
            for (size_t i = s - size_t(kFadeFrames); i < s; ++i)
                inFade[i] = true;
        size_t differing = 0;
        for (size_t i = 0; i < frames; ++i)
            if (!inFade[i] && (cut[2 * i] != faded[2 * i] || cut[2 * i + 1] != faded[2 * i + 1]))
                ++differing;
        EXPECT_EQ(differing, 0u);
    }
}

// At 1.0 every jump lands on the frame the reader is at, and the loop's last step ends on the
// recording's end, where reading on is reading from the start: a linear crossfade of a sound
// with itself is the sound, so the fades change nothing at all.
TEST_F(StepShaping, FadesOfAJumpOntoWhereTheReaderIsChangeNothing) {
    const std::string sound =
        Loop("sine.wav", testsupport::Sine(kBeats * kSineSlice, 2, kRate, kSineHz, kSineAmplitude));
    const size_t frames = size_t(2.5 * kBeats * kSineSlice);
    auto c = NewControl();
    Set(*c, 0, 0, 0);
    const std::vector<int16_t> cut = Play(*c, sound, 1.0f, frames);
    Set(*c, 50, 0, 0);
    EXPECT_EQ(Play(*c, sound, 1.0f, frames), cut);
}

// Strokes that start exactly at the slice starts and decay: a sine under an exponential.
constexpr int64_t kStrokeSlice = 4410;
constexpr double kStrokeHz = 330.0;
constexpr double kStrokeDecaySeconds = 0.04;

std::vector<int16_t> Strokes() {
    std::vector<int16_t> out;
    for (int64_t f = 0; f < kBeats * kStrokeSlice; ++f) {
        const double t = double(f % kStrokeSlice) / kRate;
        const auto s = int16_t(std::lrint(20000.0 * std::exp(-t / kStrokeDecaySeconds) *
                                          std::sin(2.0 * M_PI * kStrokeHz * t)));
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

// Level in dB (of full scale) of the left channel over out[first, first + frames).
double LevelDb(const std::vector<int16_t>& out, size_t first, size_t frames) {
    double sum = 0.0;
    for (size_t i = first; i < first + frames; ++i)
        sum += double(out[2 * i]) * double(out[2 * i]);
    return 10.0 * std::log10(sum / double(frames) / (32768.0 * 32768.0) + 1e-30);
}

TEST_F(StepShaping, SliceEndsGateOrExtendWithoutTheNextAttack) {
    const std::string sound = Loop("strokes.wav", Strokes());
    // At 1.5 every step lasts 6615 frames: its slice's 4410, then 2205 past the slice's end.
    constexpr size_t kStep = 6615;
    constexpr size_t kTail = kStep - size_t(kStrokeSlice);
    constexpr size_t kMs = kRate / 1000;
    auto c = NewControl();
    for (const short mode : {1, 2}) {
        SCOPED_TRACE("nSliceEnd " + std::to_string(mode));
        Set(*c, 0, mode, 0);
        const std::vector<int16_t> out = Play(*c, sound, 1.5f, kBeats * kStep);
        for (size_t q = 0; q < kBeats; ++q) {
            SCOPED_TRACE("step " + std::to_string(q));
            const size_t end = q * kStep + size_t(kStrokeSlice); // the slice's end
            // The slice itself is as recorded up to the last few milliseconds.
            EXPECT_EQ(out[2 * (q * kStep + 100)], Strokes()[2 * 100]);
            int before = 0;
            for (size_t i = end - 5 * kMs; i < end; ++i)
                before = std::max(before, std::abs(int(out[2 * i])));
            int after = 0;
            for (size_t i = end; i < end + kTail; ++i)
                after = std::max(after, std::abs(int(out[2 * i])));
            if (mode == 1) {
                EXPECT_EQ(after, 0) << "silence after the gate";
                // The gate's fade ends at the slice's end.
                EXPECT_LT(std::abs(int(out[2 * (end - 1)])), 200);
                continue;
            }
            // Nothing louder than the ringing it carries on: the next attack is 20 dB up.
            EXPECT_LE(after, int(1.12 * before));
            const double start = LevelDb(out, end - 6 * kMs, 6 * kMs);
            for (size_t t = end - 6 * kMs; t + 11 * kMs <= end + kTail; t += kMs) {
                const double now = LevelDb(out, t, 6 * kMs);
                const double later = LevelDb(out, t + 5 * kMs, 6 * kMs);
                EXPECT_LE(later - now, 1.0)
                    << "rises at " << (int64_t(t) - int64_t(end)) / int64_t(kMs) << " ms";
                if (t + 6 * kMs <= end + 20 * kMs) {
                    EXPECT_GT(now, start - 30.0)
                        << "silent at " << (int64_t(t) - int64_t(end)) / int64_t(kMs) << " ms";
                }
            }
        }
        c->Stop();
    }
}

struct TransposeCase {
    LONG cents;
    double ratio; // as played
};

TEST_F(StepShaping, TranspositionMovesThePitchAndKeepsEveryStepInPlace) {
    const TransposeCase cases[] = {
        {200, std::exp2(200.0 / 1200)},
        {-300, std::exp2(-300.0 / 1200)},
        {1200, 2.0},
        {-1200, 0.5},
        {5000, 2.0},
        {-5000, 0.5},
    };
    // Frequency: a sine loop at 1.0, measured inside every step away from its joins.
    const double hz = 523.25;
    const std::string sine =
        Loop("sine.wav", testsupport::Sine(kBeats * kSineSlice, 2, kRate, hz, 10000.0));
    // Places: time code at 0.75, so that every step at 0 cents shows its jump.
    const std::string code = Sound("code.wav", kBeats * 1000);
    BeatMap(code, EvenBeats(kBeats));
    auto c = NewControl();
    Set(*c, 0, 0, 0);
    const std::vector<size_t> reference =
        Joins(SourceFrames(Play(*c, code, 0.75f, 2 * kBeats * 750)), 1.0);
    ASSERT_EQ(reference.size(), size_t(2 * kBeats - 1));

    for (const TransposeCase& k : cases) {
        SCOPED_TRACE("cents " + std::to_string(k.cents));
        Set(*c, 0, 0, k.cents);
        const std::vector<int16_t> out = Play(*c, sine, 1.0f, kBeats * kSineSlice);
        for (size_t q = 0; q < kBeats; ++q) {
            // The last step raised in pitch runs out of recording before its time is up.
            const double heard =
                std::min(double(kSineSlice), double((kBeats - q) * kSineSlice) / k.ratio);
            const size_t first = q * size_t(kSineSlice) + 20;
            const double measured = Frequency(out, first, first + size_t(heard) - 40);
            EXPECT_NEAR(measured / (hz * k.ratio), 1.0, 0.001) << "step " << q;
        }
        EXPECT_EQ(c->GetProperty("nTransposeCents").value.GetLong(), k.cents) << "as stored";
        EXPECT_EQ(c->GetRate(), 1.0f) << "GetRate tells what SetRate set";

        const std::vector<size_t> steps =
            Joins(SourceFrames(Play(*c, code, 0.75f, 2 * kBeats * 750)), k.ratio);
        ASSERT_EQ(steps.size(), reference.size());
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR(double(steps[i]), double(reference[i]), 1.0) << "step start " << i;
    }
}

// The output frames where a step begins, over `frames` frames of `sound` played from its load,
// rendered a second at a time so that a long run needs no long buffer. The source frame of a
// step moves by `ratio` an output frame; a few frames off that line that come back to it are
// the time code's own wrap, seen through the interpolation, not a step. Sound after silence
// begins a step.
std::vector<int64_t> StepStarts(COrvexCtrl& c, const std::string& sound, float speed, double ratio,
                                int64_t frames) {
    constexpr size_t kSettle = 12;
    c.propSpeed = speed;
    EXPECT_EQ(c.SetURL(sound, framework::kVariantTrue, framework::kVariantFalse), 0);
    c.Play();
    std::vector<int64_t> starts;
    std::vector<int64_t> source; // the frames not yet judged, from output frame `first` on
    int64_t first = 0;
    double last = kSilence; // the source frame before source[0], on the line of its step
    bool heard = false;
    std::vector<int16_t> out(2 * kRate);
    for (int64_t done = 0; done < frames; done += kRate) {
        EXPECT_EQ(audio::RenderOutput(out.data(), kRate), kRate);
        const std::vector<int64_t> more = SourceFrames(out);
        source.insert(source.end(), more.begin(), more.end());
        size_t i = 0;
        for (; i + kSettle < source.size(); ++i) {
            if (source[i] == kSilence) {
                last = kSilence; // a raised last step runs out of recording before its time
                continue;
            }
            const bool off = std::abs(double(source[i]) - last - ratio) > 1.5;
            const bool back =
                std::abs(double(source[i + kSettle]) - last - double(kSettle + 1) * ratio) <= 4.0;
            if (last != kSilence && off && back) {
                last += ratio;
                continue;
            }
            if (heard && (last == kSilence || off))
                starts.push_back(first + int64_t(i));
            heard = true;
            last = double(source[i]);
        }
        source.erase(source.begin(), source.begin() + long(i));
        first += int64_t(i);
    }
    c.Stop();
    return starts;
}

// How far the farthest of `want` is from the nearest of `got` (both ascending).
int64_t FarthestStart(const std::vector<int64_t>& got, const std::vector<int64_t>& want) {
    int64_t farthest = 0;
    size_t j = 0;
    for (const int64_t w : want) {
        while (j + 1 < got.size() && std::abs(got[j + 1] - w) <= std::abs(got[j] - w))
            ++j;
        farthest = std::max(farthest, got.empty() ? w : std::abs(got[j] - w));
    }
    return farthest;
}

TEST_F(StepShaping, TransposedStepsKeepTheirTimesOverTenMinutes) {
    // Every step must begin where it begins at 0 cents, at every key, after ten minutes as at
    // the start. At 0.45 of a slice a step every step shows its jump at 0 cents; at 1.0 the
    // sound plays straight through at 0 cents, each step a slice long. Short slices give many
    // steps for a bias to add up over; 22050 frames are steps of half a second. (Past its
    // slice a raised step plays on into the next, and the last wraps to the sound's start:
    // what it finds there is no step.)
    struct Case {
        int64_t slice;
        float speed;
    };
    const Case cases[] = {{2000, 0.45f}, {1471, 0.45f}, {49000, 0.45f}, {22050, 1.0f}};
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // A bias shows within a minute too; ten of them take the sanitizers too long.
    constexpr int64_t kPlayedFrames = 60 * kRate;
#else
    constexpr int64_t kPlayedFrames = 600 * kRate;
#endif
    for (const Case& k : cases) {
        SCOPED_TRACE("slices of " + std::to_string(k.slice) + " frames at " +
                     std::to_string(k.speed));
        const std::string code = Sound("code" + std::to_string(k.slice) + ".wav", kBeats * k.slice);
        BeatMap(code, EvenBeats(kBeats));
        auto c = NewControl();
        Set(*c, 0, 0, 0);
        std::vector<int64_t> reference = StepStarts(*c, code, k.speed, 1.0, kPlayedFrames);
        if (k.speed == 1.0f) {
            reference.clear(); // the loop's wraps, step 0's starts
            for (int64_t t = k.slice; t < kPlayedFrames - k.slice; t += k.slice)
                reference.push_back(t);
        }
        ASSERT_GT(reference.size(), size_t(kPlayedFrames / (2 * k.slice)));
        for (LONG cents = -1200; cents <= 1200; cents += 100) {
            if (cents == 0)
                continue;
            SCOPED_TRACE("cents " + std::to_string(cents));
            Set(*c, 0, 0, cents);
            const std::vector<int64_t> steps =
                StepStarts(*c, code, k.speed, std::exp2(cents / 1200.0), kPlayedFrames);
            EXPECT_LE(FarthestStart(steps, reference), 1);
        }
    }
}

TEST_F(StepShaping, SetRateUnderTranspositionMovesBoth) {
    const double hz = 523.25;
    const std::string sine =
        Loop("sine.wav", testsupport::Sine(kBeats * kSineSlice, 2, kRate, hz, 10000.0));
    auto c = NewControl();
    Set(*c, 0, 0, 700);
    c->propSpeed = 1.0f;
    ASSERT_EQ(c->SetURL(sine, framework::kVariantTrue, framework::kVariantFalse), 0);
    c->SetRate(0.5f); // plays at once
    EXPECT_EQ(c->GetRate(), 0.5f);
    const std::vector<int16_t> out = RenderSamples(size_t(kSineSlice));
    EXPECT_NEAR(Frequency(out, 20, size_t(kSineSlice) - 20) / (hz * 0.5 * std::exp2(700.0 / 1200)),
                1.0, 0.001);
}

// The marker column at every 40 ms repaint, over `frames` frames played from the load.
std::vector<LONG> MarkerColumns(COrvexCtrl& c, const std::string& sound, float speed,
                                size_t frames) {
    constexpr size_t kRepaintFrames = kRate * COrvexCtrl::kRepaintPeriodMs / 1000;
    c.propSpeed = speed;
    EXPECT_EQ(c.SetURL(sound, framework::kVariantTrue, framework::kVariantFalse), 0);
    c.Play();
    gfx::Bitmap window(400, 40);
    std::vector<LONG> columns;
    for (size_t done = 0; done + kRepaintFrames <= frames; done += kRepaintFrames) {
        std::vector<int16_t> out(2 * kRepaintFrames);
        audio::RenderOutput(out.data(), kRepaintFrames);
        gfx::Surface target(window);
        c.Paint(target, {0, 0, 400, 40});
        columns.push_back(c.MarkerX);
    }
    c.Stop();
    return columns;
}

// Forward only, but for the one step back to the start of each new cycle.
std::string FirstStepBack(const std::vector<LONG>& columns, LONG usable) {
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i] < columns[i - 1] && columns[i - 1] - columns[i] < usable / 2)
            return "frame " + std::to_string(i) + ": " + std::to_string(columns[i - 1]) + " -> " +
                   std::to_string(columns[i]);
    return "";
}

// The column the marker must stand at in repaint `i` (of 40 ms from the load) on a cycle of
// `usable` columns: the step heard has got there in steps of whole frames (their ends are whole
// bytes), each covering its sixteenth of the cycle at the speed factor's pace.
LONG IdealColumn(size_t i, float speed, int64_t slice, LONG usable) {
    constexpr size_t kRepaintFrames = kRate * COrvexCtrl::kRepaintPeriodMs / 1000;
    const int64_t step = int64_t(speed * float(4 * slice)) / 4;
    const auto t = int64_t((i + 1) * kRepaintFrames);
    const int64_t inCycle = t % (kBeats * step);
    const double cycle =
        inCycle == 0
            ? 1.0
            : (double(inCycle / step) + double(inCycle % step) / (double(speed) * double(slice))) /
                  kBeats;
    return LONG(cycle * usable);
}

TEST_F(StepShaping, TheMarkerFollowsTheStepHeard) {
    constexpr LONG kUsable = 398; // 400 x 40 without the count area
    constexpr int64_t kSlice = 4410;
    const std::string sound = Sound("code.wav", kBeats * kSlice);
    BeatMap(sound, EvenBeats(kBeats));
    auto c = NewControl();
    c->WindowCreated();
    c->bTalaTimer = TRUE;
    struct Case {
        const char* name;
        float speed;
        short sliceEnd;
        LONG cents;
    };
    // Past its slice a transposed step (or a slow one with its tail) plays bytes that belong
    // to the next slice, or to none: the marker must not read them as that slice's step.
    const Case cases[] = {{"+300 cents", 1.0f, 0, 300}, {"nSliceEnd 2 at 1.25", 1.25f, 2, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const size_t frames = size_t(1.6 * k.speed * kBeats * kSlice);
        Set(*c, 0, 0, 0);
        const std::vector<LONG> plain = MarkerColumns(*c, sound, k.speed, frames);
        Set(*c, 0, k.sliceEnd, k.cents);
        const std::vector<LONG> shaped = MarkerColumns(*c, sound, k.speed, frames);
        EXPECT_EQ(FirstStepBack(shaped, kUsable), "");
        ASSERT_EQ(shaped.size(), plain.size());
        size_t agreeing = 0;
        for (size_t i = 0; i < shaped.size(); ++i) {
            const LONG ideal = IdealColumn(i, k.speed, kSlice, kUsable);
            EXPECT_NEAR(shaped[i], ideal, 1) << "frame " << i;
            // The 0-cents marker without tails reads the bytes, and so goes astray where a
            // step runs past its slice; everywhere else the two agree.
            if (std::abs(plain[i] - ideal) <= 1) {
                EXPECT_NEAR(shaped[i], plain[i], 1) << "frame " << i;
                ++agreeing;
            }
        }
        EXPECT_GT(agreeing, shaped.size() * 3 / 4);
    }
}

TEST_F(StepShaping, AboveFactorOneTheMarkerFollowsTheStepHeardInEveryFrame) {
    // Slower than written a step plays on into the next slice before the jump to its
    // successor: whichever way the marker is placed, it must stay with the step heard.
    constexpr LONG kUsable = 398;
    constexpr int64_t kSlice = 4410;
    struct Case {
        const char* name;
        float speed;
        bool snap;
        const char* order; // the slice order file, or none
    };
    const Case cases[] = {
        {"1.25, order-aware", 1.25f, true, nullptr},
        {"1.25, plain", 1.25f, false, nullptr},
        {"1.25, slice order file", 1.25f, false, "200 0 2 1 3 4 6 5 7 8 10 9 11 12 14 13 15"},
        {"1.5, order-aware", 1.5f, true, nullptr},
        {"1.5, plain", 1.5f, false, nullptr},
        {"1.5, slice order file", 1.5f, true, "200 3 2 1 0 7 6 5 4 11 10 9 8 15 14 13 12"},
        {"1.1, order-aware", 1.1f, true, nullptr},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string sound = Sound("code" + std::to_string(n++) + ".wav", kBeats * kSlice);
        BeatMap(sound, EvenBeats(kBeats));
        if (k.order) {
            BeatMap(sound, EvenBeats(kBeats), "xp2");
            Companion(sound, "xp3", k.order);
        }
        auto c = NewControl();
        c->WindowCreated();
        c->bTalaTimer = TRUE;
        c->bSnapMainBeats = k.snap;
        Set(*c, 0, 0, 0);
        const std::vector<LONG> columns =
            MarkerColumns(*c, sound, k.speed, size_t(1.6 * k.speed * kBeats * kSlice));
        ASSERT_EQ(c->bSliceOrder, k.order != nullptr);
        for (size_t i = 0; i < columns.size(); ++i)
            EXPECT_NEAR(columns[i], IdealColumn(i, k.speed, kSlice, kUsable), 1) << "frame " << i;
    }
}

TEST_F(StepShaping, AMonoLoadCarriesThePhaseOfTheStepHeard) {
    constexpr int64_t kSlice = 4410;
    const std::string first = Sound("first.wav", kBeats * kSlice);
    BeatMap(first, EvenBeats(kBeats));
    const std::string second = Sound("second.wav", kBeats * kSlice, kSecondSound);
    BeatMap(second, EvenBeats(kBeats));
    constexpr float kSpeed = 0.75f;
    constexpr int64_t kStep = 3307; // 0.75 of a slice, to the whole frame below
    struct Carried {
        uint16_t step;
        size_t nextJoin; // output frames from the load to the next step
    };
    auto carry = [&](COrvexCtrl& c, LONG cents) {
        Set(c, 0, 0, cents);
        c.propSpeed = kSpeed;
        EXPECT_EQ(c.SetURL(first, framework::kVariantTrue, framework::kVariantFalse), 0);
        c.Play();
        Render(size_t(5 * kStep + kStep / 2)); // half-way through step 5
        EXPECT_EQ(c.SetURL(second, framework::kVariantTrue, framework::kVariantTrue), 0);
        const uint16_t step = c.nCurrentStep.load();
        c.Play();
        const std::vector<size_t> joins =
            Joins(SourceFrames(RenderSamples(size_t(2 * kStep))), std::exp2(cents / 1200.0));
        c.Stop();
        return Carried{step, joins.empty() ? 0 : joins.front()};
    };
    auto c = NewControl();
    const Carried plain = carry(*c, 0);
    EXPECT_EQ(plain.step, 5);
    EXPECT_NEAR(double(plain.nextJoin), double(kStep - kStep / 2), 2.0);
    for (const LONG cents : {300, -300}) {
        SCOPED_TRACE("cents " + std::to_string(cents));
        const Carried shaped = carry(*c, cents);
        EXPECT_EQ(shaped.step, plain.step);
        EXPECT_NEAR(double(shaped.nextJoin), double(plain.nextJoin), 1.0);
    }
}

} // namespace
} // namespace playbacktest
