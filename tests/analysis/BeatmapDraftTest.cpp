// Drafting a beat map from synthesised recordings whose every stroke time is known: each beat
// must lie just before its stroke's attack (never after it has begun), a rest where the tempo
// puts it, and the cycles must be whole.

#include "analysis/BeatmapDraft.h"
#include "tests/support/ThekaRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

namespace {

using analysis::BeatmapDraft;
using analysis::DraftBeatmap;
using analysis::RecordingStrokes;
using testsupport::MakeTheka;
using testsupport::ThekaPlan;
using testsupport::ThekaRecording;

constexpr double kEarliest = -0.010; // a beat may lie this far before its stroke's attack
constexpr double kLatest = 0.001;    // and no later than this after it
constexpr double kRestError = 0.015;

RecordingStrokes Mono(const ThekaRecording& r) {
    return analysis::FindStrokeOnsets(r.samples, r.rate);
}

// Every beat of the draft against the recording's truth; "" when all hold.
// `shift`: the draft's beat 0 is the recording's matra `shift` (its first sam).
std::string PlacementFaults(const BeatmapDraft& d, const ThekaRecording& r, size_t firstBeat = 0,
                            size_t shift = 0) {
    std::string faults;
    for (size_t b = firstBeat; b < d.beatFrames.size(); ++b) {
        const double at = double(d.beatFrames[b]) / d.rate;
        const double attack = r.attackSeconds[b + shift];
        const std::string where = "beat " + std::to_string(b) + " at " + std::to_string(at);
        if (attack >= 0) {
            const double e = at - attack;
            if (e < kEarliest - 1e-9 || e > kLatest + 1e-9)
                faults += where + ": " + std::to_string(e * 1000) + " ms from its attack\n";
        } else if (std::abs(at - r.beatSeconds[b + shift]) > kRestError) {
            faults += where +
                      " (a rest): " + std::to_string((at - r.beatSeconds[b + shift]) * 1000) +
                      " ms from the tempo's time\n";
        }
    }
    return faults;
}

struct ThekaCase {
    const char* name;
    double bpm;
    int matras;
    int cycles;
    int strokesPerMatra;
    bool ghosts;
    std::vector<int> rests;
    double drift;
    uint32_t rate = 44100;
};

const ThekaCase kThekas[] = {
    {"16 at 60 with halves and two rests", 60, 16, 2, 2, false, {3, 11}, 0.02},
    {"16 at 200 with ghost strokes", 200, 16, 4, 1, true, {}, -0.02},
    {"7 at 120 with halves and a rest", 120, 7, 4, 2, false, {2}, -0.02},
    {"10 at 90 with halves, ghosts and a rest, 48 kHz", 90, 10, 3, 2, true, {7}, 0.02, 48000},
    {"12 at 150 in quarters with a rest", 150, 12, 3, 4, false, {5}, 0.02},
    {"12 at 75 in thirds with two rests", 75, 12, 2, 3, false, {1, 9}, -0.02},
    {"7 at 180 with halves, ghosts and a rest", 180, 7, 6, 2, true, {4}, 0.02},
    {"10 at 200 with halves, ghosts and two rests", 200, 10, 5, 2, true, {3, 8}, -0.02},
};

TEST(BeatmapDraftTest, BeatsLieJustBeforeTheirStrokesAndRestsOnTheTempo) {
    for (const ThekaCase& c : kThekas) {
        ThekaPlan plan;
        plan.bpm = c.bpm;
        plan.matras = c.matras;
        plan.cycles = c.cycles;
        plan.strokesPerMatra = c.strokesPerMatra;
        plan.ghosts = c.ghosts;
        plan.rests = c.rests;
        plan.spreadMs = 10;
        plan.driftFraction = c.drift;
        plan.rate = c.rate;
        const ThekaRecording r = MakeTheka(plan);

        const auto outcome = DraftBeatmap(Mono(r), {c.matras, std::nullopt, {}});
        ASSERT_TRUE(outcome.draft) << c.name << ": " << outcome.error;
        const BeatmapDraft& d = *outcome.draft;
        EXPECT_EQ(d.cycles, c.cycles) << c.name;
        ASSERT_EQ(d.beatFrames.size(), size_t(c.matras * c.cycles)) << c.name;
        EXPECT_EQ(d.beatFrames[0], 0) << c.name;
        EXPECT_EQ(d.frames, int64_t(r.samples.size())) << c.name;
        // The loop's mean tempo: the drift glides evenly either way of the nominal one.
        EXPECT_NEAR(d.bpm, c.bpm, 0.01 * c.bpm) << c.name;
        EXPECT_EQ(PlacementFaults(d, r), "") << c.name;
        for (size_t b = 0; b < d.confidence.size(); ++b) {
            if (r.attackSeconds[b] < 0)
                EXPECT_EQ(d.confidence[b], 0) << c.name << ": rest " << b;
            else
                EXPECT_GT(d.confidence[b], 0.3) << c.name << ": beat " << b;
        }
        EXPECT_TRUE(d.unsure.empty()) << c.name;
        EXPECT_TRUE(d.warnings.empty()) << c.name;
        EXPECT_FALSE(d.trimStart) << c.name;
        EXPECT_FALSE(d.trimEnd) << c.name;
    }
}

// From the slowest vilambit to the fastest drut, steady and with a slow drift either way: at
// slow tempos the matras are filled in with strokes nearly as loud as their own.
TEST(BeatmapDraftTest, TheMapHoldsFromTenToFourHundredBeatsAMinuteThroughADrift) {
    struct Tempo {
        double bpm;
        int matras;
        int cycles;
        int strokesPerMatra;
        double betweenLevel;
    };
    const Tempo kTempos[] = {
        {10, 12, 1, 8, 0.5},  {20, 16, 1, 4, 0.5},  {40, 12, 2, 4, 0.45},  {50, 16, 2, 4, 0.4},
        {60, 16, 2, 2, 0.4},  {90, 10, 3, 2, 0.35}, {120, 16, 3, 2, 0.35}, {200, 16, 4, 2, 0.3},
        {300, 16, 6, 1, 0.3}, {400, 16, 8, 1, 0.3},
    };
    for (const Tempo& t : kTempos) {
        for (double drift : {0.0, 0.02, -0.02}) {
            ThekaPlan plan;
            plan.bpm = t.bpm;
            plan.matras = t.matras;
            plan.cycles = t.cycles;
            plan.strokesPerMatra = t.strokesPerMatra;
            plan.betweenLevel = t.betweenLevel;
            plan.rests = {5};
            plan.spreadMs = t.bpm > 300 ? 5 : 10;
            plan.driftFraction = drift;
            plan.seed = uint32_t(t.bpm);
            const ThekaRecording r = MakeTheka(plan);
            const std::string name =
                std::to_string(int(t.bpm)) + " bpm, drift " + std::to_string(drift);
            const auto outcome = DraftBeatmap(Mono(r), {t.matras, t.cycles, {}});
            EXPECT_TRUE(outcome.draft) << name << ": " << outcome.error;
            if (!outcome.draft)
                continue;
            const BeatmapDraft& d = *outcome.draft;
            EXPECT_EQ(d.cycles, t.cycles) << name;
            if (d.cycles != t.cycles)
                continue;
            EXPECT_NEAR(d.bpm, t.bpm, 0.01 * t.bpm) << name;
            EXPECT_EQ(PlacementFaults(d, r), "") << name;
        }
    }
}

// Teentaal's theka: the bass in every matra but the khali's four (tin tin ta ta).
const std::vector<bool> kTeentaalBass = {true, true,  true,  true,  true,  true, true, true,
                                         true, false, false, false, false, true, true, true};

std::vector<float> Accents(const std::vector<bool>& bass) {
    std::vector<float> accents;
    for (bool b : bass)
        accents.push_back(b ? 1.0f : 0.5f);
    return accents;
}

// What the strokes leave open, the tala's pattern of strong and light matras settles: half-matra
// strokes as loud as the matras, and a recording that begins before sam.
TEST(BeatmapDraftTest, TheTalasAccentsChooseTheLevelAndFindSam) {
    struct Case {
        const char* name;
        int startMatra;
        double betweenLevel;
        int recordedCycles;
        int draftedCycles;
    } cases[] = {
        {"halves as loud as the matras", 0, 0.9, 2, 2},
        {"four matras before sam", 12, 0.35, 3, 2},
    };
    for (const Case& c : cases) {
        ThekaPlan plan = testsupport::PlayedTeentaal();
        plan.bpm = 60;
        plan.cycles = c.recordedCycles;
        plan.rests = {};
        plan.ghosts = false;
        plan.bass = kTeentaalBass;
        plan.betweenLevel = c.betweenLevel;
        plan.startMatra = c.startMatra;
        const ThekaRecording r = MakeTheka(plan);
        const auto outcome = DraftBeatmap(Mono(r), {16, std::nullopt, Accents(kTeentaalBass)});
        ASSERT_TRUE(outcome.draft) << c.name << ": " << outcome.error;
        const BeatmapDraft& d = *outcome.draft;
        EXPECT_EQ(d.cycles, c.draftedCycles) << c.name;
        EXPECT_NEAR(d.bpm, 60, 1) << c.name;
        const auto sam = size_t((16 - c.startMatra) % 16);
        EXPECT_EQ(PlacementFaults(d, r, 1, sam), "") << c.name;
        if (sam == 0) {
            EXPECT_FALSE(d.trimStart) << c.name;
            continue;
        }
        ASSERT_TRUE(d.trimStart) << c.name;
        const double e = double(*d.trimStart) / d.rate - r.attackSeconds[sam];
        EXPECT_GE(e, kEarliest) << c.name;
        EXPECT_LE(e, kLatest) << c.name;
    }
}

// A metronome: clicks of 20 ms, an instant attack and a quick decay, every beat alike or the
// first of each bar higher.
TEST(BeatmapDraftTest, AClickTrackIsDraftedBeatForBeat) {
    constexpr uint32_t kRate = 44100;
    constexpr double kPeriod = 0.5;
    constexpr int kClicks = 64;
    for (bool accented : {false, true}) {
        std::vector<float> samples(size_t(kClicks * kPeriod * kRate), 0.0f);
        for (int k = 0; k < kClicks; ++k) {
            const double hz = accented && k % 4 == 0 ? 1500 : 1000;
            const auto start = size_t(std::llround(k * kPeriod * kRate));
            for (size_t n = 0; n < size_t(0.020 * kRate); ++n) {
                const double t = double(n) / kRate;
                samples[start + n] =
                    float(0.8 * std::exp(-t / 0.005) * std::sin(2 * M_PI * hz * t));
            }
        }
        const auto outcome = DraftBeatmap(analysis::FindStrokeOnsets(samples, kRate), {4, {}, {}});
        ASSERT_TRUE(outcome.draft) << accented << ": " << outcome.error;
        const BeatmapDraft& d = *outcome.draft;
        EXPECT_EQ(d.cycles, 16) << accented;
        EXPECT_NEAR(d.bpm, 120, 0.1) << accented;
        EXPECT_TRUE(d.unsure.empty()) << accented;
        ASSERT_EQ(d.beatFrames.size(), size_t(kClicks)) << accented;
        for (size_t b = 1; b < d.beatFrames.size(); ++b) {
            const double e = double(d.beatFrames[b]) / kRate - double(b) * kPeriod;
            EXPECT_GE(e, kEarliest) << accented << " beat " << b;
            EXPECT_LE(e, kLatest) << accented << " beat " << b;
        }
    }
}

// Two cycles at 60 a minute, then two at 75: no one tempo holds, and the draft says which of its
// beats it is unsure of, with a confidence that shows it.
TEST(BeatmapDraftTest, ADraftThatRunsOffNamesTheBeatsItIsUnsureOf) {
    const std::vector<float> samples = testsupport::TempoJump();
    const auto outcome = DraftBeatmap(analysis::FindStrokeOnsets(samples, 44100), {8, {}, {}});
    ASSERT_TRUE(outcome.draft) << outcome.error;
    const BeatmapDraft& d = *outcome.draft;
    ASSERT_FALSE(d.unsure.empty());
    for (int b : d.unsure)
        EXPECT_LT(d.confidence[size_t(b)], analysis::kUnsureBelow) << b;
}

// A loop cut a few milliseconds into the next sam's stroke: its end lies inside that stroke, and
// the wrap back to the start would cut the stroke's attack. The end is trimmed to before it.
TEST(BeatmapDraftTest, AnEndInsideAStrokeIsTrimmedToBeforeIt) {
    ThekaPlan plan = testsupport::PlayedTeentaal();
    plan.spreadMs = 0;
    plan.extraMatras = 0.011; // 5.5 ms of the next sam
    const ThekaRecording r = MakeTheka(plan);
    const auto outcome = DraftBeatmap(Mono(r), {16, std::nullopt, {}});
    ASSERT_TRUE(outcome.draft) << outcome.error;
    const BeatmapDraft& d = *outcome.draft;
    EXPECT_EQ(d.cycles, 2);
    ASSERT_TRUE(d.trimEnd);
    const double e = double(*d.trimEnd) / d.rate - r.attackSeconds[32];
    EXPECT_GE(e, kEarliest);
    EXPECT_LE(e, kLatest);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_NE(d.warnings[0].find("ms into a stroke"), std::string::npos) << d.warnings[0];
}

// A loop cut a few milliseconds into sam's stroke at both ends: its start lies inside sam's
// stroke as its end lies inside the next one's. Both are said and trimmed: the loop from the
// next sam to the last holds. A loop whose start is on the attack keeps its start.
TEST(BeatmapDraftTest, AStartCutAsFarIntoSamsStrokeAsTheEndIsTrimmedToTheNextSam) {
    for (double cutMs : {2.0, 4.0, 6.0, 9.0}) {
        for (bool startCut : {false, true}) {
            ThekaPlan plan = testsupport::PlayedTeentaal();
            plan.spreadMs = 0;
            plan.cycles = 3;
            plan.extraMatras = cutMs / 1000 / (60 / plan.bpm / (1 + plan.driftFraction));
            ThekaRecording r = MakeTheka(plan);
            const auto cut = long(startCut ? std::llround(cutMs / 1000 * r.rate) : 0);
            r.samples.erase(r.samples.begin(), r.samples.begin() + cut);
            const std::string name =
                std::to_string(cutMs) + " ms" + (startCut ? " at both ends" : " at the end");
            const auto outcome = DraftBeatmap(Mono(r), {16, std::nullopt, {}});
            ASSERT_TRUE(outcome.draft) << name << ": " << outcome.error;
            const BeatmapDraft& d = *outcome.draft;
            EXPECT_EQ(d.cycles, 3) << name;
            EXPECT_EQ(d.beatFrames[0], 0) << name;
            ASSERT_TRUE(d.trimEnd) << name;
            const std::string said =
                std::accumulate(d.warnings.begin(), d.warnings.end(), std::string());
            EXPECT_NE(said.find("ms into a stroke"), std::string::npos) << name << ": " << said;
            EXPECT_EQ(said.find("starts as far into sam's stroke") != std::string::npos, startCut)
                << name << ": " << said;
            EXPECT_EQ(bool(d.trimStart), startCut) << name;
            if (!d.trimStart)
                continue;
            const double e = double(*d.trimStart + cut) / d.rate - r.attackSeconds[16];
            EXPECT_GE(e, kEarliest) << name;
            EXPECT_LE(e, kLatest) << name;
        }
    }
}

TEST(BeatmapDraftTest, ALateFirstStrokeIsReportedForTrimming) {
    ThekaPlan plan = testsupport::PlayedTeentaal();
    plan.leadInMs = 80;
    const ThekaRecording r = MakeTheka(plan);
    const auto outcome = DraftBeatmap(Mono(r), {16, std::nullopt, {}});
    ASSERT_TRUE(outcome.draft) << outcome.error;
    const BeatmapDraft& d = *outcome.draft;
    ASSERT_TRUE(d.trimStart);
    const double e = double(*d.trimStart) / d.rate - r.attackSeconds[0];
    EXPECT_GE(e, kEarliest);
    EXPECT_LE(e, kLatest);
    EXPECT_EQ(d.beatFrames[0], 0);
    EXPECT_EQ(PlacementFaults(d, r, 1), "");
    EXPECT_FALSE(d.trimEnd);
}

TEST(BeatmapDraftTest, ASoundRunningOnPastItsLastCycleIsReportedForTrimming) {
    ThekaPlan plan = testsupport::PlayedTeentaal();
    plan.extraMatras = 0.5; // the next cycle's sam is heard
    const ThekaRecording r = MakeTheka(plan);
    const auto outcome = DraftBeatmap(Mono(r), {16, std::nullopt, {}});
    ASSERT_TRUE(outcome.draft) << outcome.error;
    const BeatmapDraft& d = *outcome.draft;
    EXPECT_EQ(d.cycles, 2);
    EXPECT_EQ(PlacementFaults(d, r), "");
    ASSERT_TRUE(d.trimEnd);
    const double e = double(*d.trimEnd) / d.rate - r.attackSeconds[32];
    EXPECT_GE(e, kEarliest);
    EXPECT_LE(e, kLatest);
    EXPECT_FALSE(d.trimStart);
}

TEST(BeatmapDraftTest, CyclesGivenThatFillNoLevelAreTakenFromTheStart) {
    // Two and a half cycles: no level of the pulse fills them with 16 or 32 beats.
    ThekaPlan plan = testsupport::PlayedTeentaal();
    plan.extraMatras = 8;
    const ThekaRecording r = MakeTheka(plan);
    for (int cycles : {1, 2}) {
        const auto outcome = DraftBeatmap(Mono(r), {16, cycles, {}});
        ASSERT_TRUE(outcome.draft) << cycles << ": " << outcome.error;
        const BeatmapDraft& d = *outcome.draft;
        EXPECT_EQ(d.cycles, cycles);
        EXPECT_EQ(d.beatFrames.size(), size_t(16 * cycles));
        const double seconds = r.beatSeconds[size_t(16 * cycles)] - r.beatSeconds[0];
        EXPECT_NEAR(d.bpm, 60 * 16 * cycles / seconds, 0.005 * d.bpm);
        EXPECT_EQ(PlacementFaults(d, r), "") << cycles;
        // What follows the cycles asked for is left over, from the next sam's stroke on.
        ASSERT_TRUE(d.trimEnd) << cycles;
        const double e = double(*d.trimEnd) / d.rate - r.attackSeconds[size_t(16 * cycles)];
        EXPECT_GE(e, kEarliest) << cycles;
        EXPECT_LE(e, kLatest) << cycles;
    }
    const auto three = DraftBeatmap(Mono(r), {16, 3, {}});
    EXPECT_FALSE(three.draft);
    EXPECT_NE(three.error.find("holds 2 whole cycles"), std::string::npos) << three.error;
}

TEST(BeatmapDraftTest, CyclesGivenChooseTheBeatWhenHalvesAreAsLoudAsTheMatras) {
    // Every half-matra stroke as loud as a matra's: the strokes alone cannot tell 100 from 200
    // beats a minute, the cycles given can.
    ThekaPlan plan = testsupport::PlayedTeentaal();
    plan.bpm = 100;
    plan.matras = 8;
    plan.rests = {};
    plan.betweenLevel = 0.9;
    const ThekaRecording r = MakeTheka(plan);
    const auto outcome = DraftBeatmap(Mono(r), {8, 2, {}});
    ASSERT_TRUE(outcome.draft) << outcome.error;
    EXPECT_NEAR(outcome.draft->bpm, 100, 1);
    EXPECT_EQ(PlacementFaults(*outcome.draft, r), "");
}

// The finder keeps only a fraction of a second of the sound: fed in blocks of any size, three
// minutes of it (long enough to let go of its older samples many times over) give the same
// strokes as all at once.
TEST(BeatmapDraftTest, TheStrokesFoundDoNotDependOnTheBlocksFed) {
    ThekaPlan plan = testsupport::PlayedTeentaal();
    plan.cycles = 24; // three minutes at 120 a minute
    const ThekaRecording r = MakeTheka(plan);
    const RecordingStrokes whole = Mono(r);
    ASSERT_GT(whole.onsets.size(), 700u);
    for (size_t block : {size_t(1), size_t(7), size_t(4096), size_t(65536)}) {
        analysis::StrokeOnsetFinder finder(r.rate);
        for (size_t at = 0; at < r.samples.size(); at += block)
            finder.Feed({r.samples.data() + at, std::min(block, r.samples.size() - at)});
        const RecordingStrokes fed = finder.Finish();
        EXPECT_EQ(fed.frames, whole.frames) << block;
        EXPECT_EQ(fed.peak, whole.peak) << block;
        ASSERT_EQ(fed.onsets.size(), whole.onsets.size()) << block;
        for (size_t i = 0; i < fed.onsets.size(); ++i) {
            EXPECT_EQ(fed.onsets[i].attack, whole.onsets[i].attack) << block << " " << i;
            EXPECT_EQ(fed.onsets[i].strength, whole.onsets[i].strength) << block << " " << i;
        }
    }
}

// A drum loop of two bars of four: the bass on one and three, a louder backbeat on two and four,
// a light stroke between every two. Its coarsest regular level, folded on the backbeat, holds
// no whole bar from the loop's start; the draft must still come out in whole bars.
TEST(BeatmapDraftTest, ALoopWithABackbeatIsDraftedInWholeBars) {
    constexpr uint32_t kRate = 44100;
    constexpr double kBeat = 0.5;
    std::vector<testsupport::TablaStroke> strokes;
    for (int k = 0; k < 16; ++k) {
        const auto at = std::llround(k * kBeat / 2 * kRate);
        if (k % 2 == 1)
            strokes.push_back({at, 0.3, testsupport::Bol::Ke});
        else if (k % 4 == 0)
            strokes.push_back({at, 0.6, testsupport::Bol::Ge});
        else
            strokes.push_back({at, 1.0, testsupport::Bol::Dha});
    }
    const auto samples = testsupport::SynthesizeStrokes(strokes, kRate, 8 * kBeat * kRate);
    const auto outcome = DraftBeatmap(analysis::FindStrokeOnsets(samples, kRate), {4, {}, {}});
    ASSERT_TRUE(outcome.draft) << outcome.error;
    const BeatmapDraft& d = *outcome.draft;
    // 120 a minute in two bars, or 240 in four, naming 120.
    const bool named = d.candidateBpm.size() == 2 && std::abs(d.candidateBpm[1] - 120) < 1;
    EXPECT_TRUE(std::abs(d.bpm - 120) < 1 || named) << d.bpm;
    EXPECT_NEAR(d.cycles * 4 * 60 / d.bpm, 4.0, 0.02) << d.bpm; // the whole loop
}

// Strokes at a steady period, for recordings that hold no acceptable beat.
RecordingStrokes Pulse(double period, double seconds) {
    std::vector<testsupport::TablaStroke> strokes;
    constexpr uint32_t kRate = 22050;
    for (double t = 0; t < seconds; t += period)
        strokes.push_back({std::llround(t * kRate), 0.8, testsupport::Bol::Na});
    return analysis::FindStrokeOnsets(
        testsupport::SynthesizeStrokes(strokes, kRate, std::llround(seconds * kRate)), kRate);
}

TEST(BeatmapDraftTest, RecordingsWithoutAnAcceptableBeatMapAreRefused) {
    const RecordingStrokes teentaal = Mono(MakeTheka(testsupport::PlayedTeentaal()));
    struct Case {
        const char* name;
        RecordingStrokes recording;
        int matras;
        std::optional<int> cycles;
        const char* error;
    } cases[] = {
        {"silence",
         analysis::FindStrokeOnsets(std::vector<float>(44100 * 10, 0.0f), 44100),
         16,
         {},
         "silent"},
        {"shorter than one cycle at 400 beats a minute",
         Pulse(0.5, 2),
         16,
         {},
         "shorter than one cycle of 16 beats"},
        {"32 beats at 120 a minute do not fit 8 s",
         Pulse(0.5, 8),
         32,
         {},
         "less than one whole cycle of 32 beats"},
        {"a stroke every 7 s", Pulse(7, 60), 4, {}, "8.6 beats per minute, is outside 10 to 400"},
        {"500 strokes a minute", Pulse(0.12, 12), 4, {}, "500.0 beats per minute, is outside"},
        {"one stroke", Pulse(10, 5), 4, {}, "no steady beat"},
        {"no beats", teentaal, 0, {}, "--beats must be between 1 and 254"},
        {"255 beats", teentaal, 255, {}, "--beats must be between 1 and 254"},
        {"more beats than a map holds", teentaal, 16, 32, "at most 511"},
        {"no cycles", teentaal, 16, 0, "--cycles must be at least 1"},
    };
    for (const Case& c : cases) {
        const auto outcome = DraftBeatmap(c.recording, {c.matras, c.cycles, {}});
        EXPECT_FALSE(outcome.draft) << c.name;
        EXPECT_NE(outcome.error.find(c.error), std::string::npos)
            << c.name << ": " << outcome.error;
    }
}

} // namespace
