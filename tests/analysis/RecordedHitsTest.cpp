// Drafting recordings made of real recorded hits (hand drums, a cajon and bongos, a drum kit,
// bells) placed on the thekas of four talas, with a hand's timing, a slow drift, accents, rests,
// strokes filling the slow matras and the hits' own tails ringing into each other.

#include "tests/support/RecordedHits.h"
#include "analysis/BeatmapDraft.h"
#include "tests/support/ThekaRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using analysis::BeatmapDraft;
using analysis::DraftBeatmap;
using testsupport::ThekaPlan;
using testsupport::ThekaRecording;

constexpr double kEarliest = -0.010;
constexpr double kLatest = 0.001;
// A rest lies where the tempo puts it, within this share of a beat.
constexpr double kRestShare = 0.125;
constexpr double kInsideShare = 0.99;

struct Tala {
    const char* name;
    std::vector<bool> bass; // the matras struck with the bass
    std::vector<int> rests;
};

const Tala kTalas[] = {
    {"teentaal",
     {true, true, true, true, true, true, true, true, true, false, false, false, false, true, true,
      true},
     {6}},
    {"jhaptaal", {true, false, true, true, false, false, false, true, true, false}, {}},
    {"rupak", {false, false, false, true, false, true, false}, {4}},
    {"ektaal",
     {true, true, true, false, false, false, false, false, true, false, true, false},
     {7}},
};

// The beats on strokes inside the window, out of all of them, and those after their strokes;
// the rests too far from the tempo.
struct Placement {
    int onStrokes = 0;
    int inside = 0;
    std::string faults;
};

// `sam`: the recording's matra that is the draft's beat 0.
Placement Place(const BeatmapDraft& d, const ThekaRecording& r, size_t sam) {
    Placement p;
    const double restError = kRestShare * 60 / d.bpm;
    for (size_t b = 1; b < d.beatFrames.size(); ++b) {
        const double at = double(d.beatFrames[b]) / d.rate;
        const double attack = r.attackSeconds[b + sam];
        if (attack < 0) {
            if (std::abs(at - r.beatSeconds[b + sam]) > restError)
                p.faults += "rest " + std::to_string(b) + " " +
                            std::to_string((at - r.beatSeconds[b + sam]) * 1000) + " ms\n";
            continue;
        }
        ++p.onStrokes;
        const double e = at - attack;
        if (e >= kEarliest - 1e-9 && e <= kLatest + 1e-9)
            ++p.inside;
        if (e > kLatest + 1e-9)
            p.faults += "beat " + std::to_string(b) + " " + std::to_string(e * 1000) +
                        " ms after its stroke\n";
    }
    return p;
}

// The hand a theka is played with at a tempo: strokes filling the slow matras, ghosts at the
// middle tempi, a tighter spread at the fast ones.
ThekaPlan PlayedAt(const Tala& tala, double bpm, double drift, uint32_t seed,
                   const testsupport::HitKit& kit) {
    ThekaPlan plan;
    plan.bpm = bpm;
    plan.matras = int(tala.bass.size());
    plan.cycles = std::clamp(int(std::ceil(20 * bpm / 60 / plan.matras)), 1, 4);
    plan.strokesPerMatra = bpm <= 20 ? 4 : bpm <= 160 ? 2 : 1;
    plan.betweenLevel = bpm <= 20 ? 0.45 : 0.35;
    plan.ghosts = bpm >= 60 && bpm <= 160;
    plan.rests = tala.rests;
    plan.bass = tala.bass;
    plan.spreadMs = bpm >= 250 ? 5 : bpm >= 120 ? 10 : 15;
    plan.driftFraction = drift;
    plan.seed = seed;
    plan.kit = &kit;
    return plan;
}

// The tala's accents as the host gives them: the bass bols strong, the others light.
std::vector<float> Accents(const Tala& tala) {
    std::vector<float> accents;
    for (bool bass : tala.bass)
        accents.push_back(bass ? 1.0f : 0.5f);
    return accents;
}

// Each kit of real hits, skipping the test where the package's files are not there.
template <typename Check> void ForEveryKit(const Check& check) {
    for (const std::string& kitName : testsupport::HitKitNames()) {
        const auto kit = testsupport::LoadHitKit(kitName);
        if (!kit)
            GTEST_SKIP() << "no " << kitName << " hits in " << testsupport::HitKitFolder()
                         << "; scripts/install-deps installs them";
        check(kitName, *kit);
    }
}

// Every kit, tempo and drift, each with the next tala of the four: the plan of a theka recorded
// from sam.
template <typename Check> void ForEveryTheka(const Check& check) {
    const double kTempos[] = {10, 20, 40, 50, 60, 90, 120, 160, 200, 250, 300};
    int played = 0;
    ForEveryKit([&](const std::string& kitName, const testsupport::HitKit& kit) {
        for (size_t t = 0; t < std::size(kTempos); ++t) {
            for (double drift : {0.0, 0.02, -0.02}) {
                const Tala& tala = kTalas[(t + size_t(played)) % std::size(kTalas)];
                ++played;
                const ThekaPlan plan = PlayedAt(tala, kTempos[t], drift, uint32_t(played), kit);
                const std::string name = kitName + ", " + tala.name + " at " +
                                         std::to_string(int(kTempos[t])) + " bpm, drift " +
                                         std::to_string(drift);
                check(tala, plan, name + " seed " + std::to_string(plan.seed));
            }
        }
    });
}

// The draft of a theka recorded from its `startMatra` to where that matra comes again: its
// first sam, the whole cycles from there, the tempo and the beats.
void ExpectTheTheka(const analysis::DraftOutcome& outcome, const ThekaPlan& plan,
                    const ThekaRecording& r, const std::string& name) {
    EXPECT_TRUE(outcome.draft) << name << ": " << outcome.error;
    if (!outcome.draft)
        return;
    const BeatmapDraft& d = *outcome.draft;
    const auto sam = size_t((plan.matras - plan.startMatra) % plan.matras);
    const int cycles = sam == 0 ? plan.cycles : plan.cycles - 1;
    EXPECT_EQ(d.cycles, cycles) << name;
    EXPECT_NEAR(d.bpm, plan.bpm, 0.01 * plan.bpm) << name;
    // The trim to sam lies just before its stroke; a recording starting on sam has one only
    // where its first stroke comes late.
    EXPECT_TRUE(sam == 0 || d.trimStart) << name << ": no sam found";
    if (d.trimStart) {
        const double e = double(*d.trimStart) / d.rate - r.attackSeconds[sam];
        EXPECT_TRUE(e >= kEarliest - 1e-9 && e <= kLatest + 1e-9)
            << name << ": sam found at " << double(*d.trimStart) / d.rate << " s";
    }
    if (d.cycles != cycles)
        return;
    const Placement p = Place(d, r, sam);
    EXPECT_EQ(p.faults, "") << name;
    EXPECT_GE(p.inside, kInsideShare * p.onStrokes)
        << name << ": " << p.inside << " of " << p.onStrokes;
}

// Given the beats and the cycles, as a teacher who knows the recording gives them.
TEST(RecordedHitsTest, ThekasOfRealHitsAreDraftedFromTenToThreeHundredBeatsAMinute) {
    ForEveryTheka([](const Tala&, const ThekaPlan& plan, const std::string& name) {
        const ThekaRecording r = testsupport::MakeTheka(plan);
        ExpectTheTheka(DraftBeatmap(analysis::FindStrokeOnsets(r.samples, r.rate),
                                    {plan.matras, plan.cycles, {}}),
                       plan, r, name);
    });
}

// Given the tala alone: its theka's bass strokes, the khali's missing bass and the weight of
// sam choose the tempo's level and find sam.
TEST(RecordedHitsTest, TheTalaAloneChoosesTheLevelAndSamOfThekasOfRealHits) {
    ForEveryTheka([](const Tala& tala, const ThekaPlan& plan, const std::string& name) {
        const ThekaRecording r = testsupport::MakeTheka(plan);
        ExpectTheTheka(DraftBeatmap(analysis::FindStrokeOnsets(r.samples, r.rate),
                                    {plan.matras, std::nullopt, Accents(tala)}),
                       plan, r, name);
    });
}

// And in a recording that starts halfway through a cycle, where no start on sam helps.
TEST(RecordedHitsTest, TheTalaAloneFindsSamInThekasOfRealHitsStartingHalfwayThroughACycle) {
    ForEveryTheka([](const Tala& tala, const ThekaPlan& fromSam, const std::string& name) {
        ThekaPlan plan = fromSam;
        plan.startMatra = fromSam.matras / 2;
        plan.cycles = fromSam.cycles + 1;
        const ThekaRecording r = testsupport::MakeTheka(plan);
        ExpectTheTheka(DraftBeatmap(analysis::FindStrokeOnsets(r.samples, r.rate),
                                    {plan.matras, std::nullopt, Accents(tala)}),
                       plan, r, name + ", from matra " + std::to_string(plan.startMatra));
    });
}

// A loop of real hits that ends a few milliseconds into the next sam's stroke but starts on
// sam's attack: the end is said and trimmed, and the start is never taken for one cut inside
// the stroke (the drafter says so only where the opening clearly runs as the stroke does from
// the end's cut; it misses some cuts rather than trim a good start).
TEST(RecordedHitsTest, ALoopCutOnlyAtItsEndKeepsItsStart) {
    ForEveryKit([&](const std::string& kitName, const testsupport::HitKit& kit) {
        for (const Tala& tala : kTalas) {
            for (double bpm : {60.0, 120.0, 200.0}) {
                for (double cutMs : {3.0, 5.0}) {
                    ThekaPlan plan = PlayedAt(tala, bpm, 0.02, 7, kit);
                    plan.spreadMs = 0;
                    plan.cycles = std::max(plan.cycles, 2);
                    plan.extraMatras = cutMs / 1000 / (60 / bpm / (1 + plan.driftFraction));
                    const ThekaRecording r = testsupport::MakeTheka(plan);
                    const std::string name = kitName + ", " + tala.name + " at " +
                                             std::to_string(int(bpm)) + " bpm, " +
                                             std::to_string(cutMs) + " ms into the next sam";
                    const auto outcome = DraftBeatmap(analysis::FindStrokeOnsets(r.samples, r.rate),
                                                      {plan.matras, plan.cycles, {}});
                    ASSERT_TRUE(outcome.draft) << name << ": " << outcome.error;
                    const BeatmapDraft& d = *outcome.draft;
                    EXPECT_TRUE(d.trimEnd) << name;
                    EXPECT_FALSE(d.trimStart) << name;
                    for (const std::string& w : d.warnings)
                        EXPECT_EQ(w.find("starts"), std::string::npos) << name << ": " << w;
                }
            }
        }
    });
}

// A loop of real hits that starts inside sam's stroke, in its body or its early tail, while its
// end is whole: the start is said and trimmed to the next sam's attack (with one cycle after it,
// said and left: no trim keeps a whole cycle). One that starts on
// the ringing just before the attack, or on the attack's first sample, keeps its start.
TEST(RecordedHitsTest, ALoopStartingInsideSamsStrokeIsTrimmedToTheNextSam) {
    const double kStartsMs[] = {-3, -1, 0, 2, 3, 5, 8, 12, 20}; // from sam's attack; cut when > 0
    ForEveryKit([&](const std::string& kitName, const testsupport::HitKit& kit) {
        for (const Tala& tala : kTalas) {
            for (double bpm : {40.0, 90.0, 200.0, 300.0}) {
                // Three cycles, the recording taken from inside the second sam's stroke.
                ThekaPlan plan = PlayedAt(tala, bpm, 0.02, uint32_t(bpm), kit);
                plan.cycles = 3;
                const ThekaRecording r = testsupport::MakeTheka(plan);
                const double sam = r.attackSeconds[size_t(plan.matras)];
                const double nextSam = r.attackSeconds[size_t(2 * plan.matras)];
                for (double startMs : kStartsMs) {
                    const auto cut = size_t(std::lround((sam + startMs / 1000) * r.rate));
                    const std::vector<float> samples(r.samples.begin() + long(cut),
                                                     r.samples.end());
                    const std::string name = kitName + ", " + tala.name + " at " +
                                             std::to_string(int(bpm)) + " bpm, starting " +
                                             std::to_string(startMs) + " ms from sam's attack";
                    const auto outcome = DraftBeatmap(analysis::FindStrokeOnsets(samples, r.rate),
                                                      {plan.matras, 2, {}});
                    ASSERT_TRUE(outcome.draft) << name << ": " << outcome.error;
                    const BeatmapDraft& d = *outcome.draft;
                    bool said = false;
                    for (const std::string& w : d.warnings)
                        said = said || w.find("starts inside a stroke") != std::string::npos;
                    if (startMs <= 0) {
                        EXPECT_FALSE(said) << name;
                        EXPECT_FALSE(d.trimStart) << name;
                        continue;
                    }
                    EXPECT_TRUE(said) << name;
                    ASSERT_TRUE(d.trimStart) << name;
                    const double e =
                        double(*d.trimStart) / d.rate - (nextSam - double(cut) / r.rate);
                    EXPECT_TRUE(e >= kEarliest - 1e-9 && e <= kLatest + 1e-9)
                        << name << ": trimmed " << e * 1000 << " ms from the next sam's attack";
                    // The same start, 5 ms in, with one cycle after it: said, and nothing to
                    // trim to.
                    if (startMs != 5)
                        continue;
                    const auto end = size_t(std::lround(nextSam * r.rate));
                    const std::vector<float> oneCycle(r.samples.begin() + long(cut),
                                                      r.samples.begin() + long(end));
                    const auto one = DraftBeatmap(analysis::FindStrokeOnsets(oneCycle, r.rate),
                                                  {plan.matras, 1, {}});
                    ASSERT_TRUE(one.draft) << name << ", one cycle: " << one.error;
                    EXPECT_FALSE(one.draft->trimStart) << name << ", one cycle";
                    ASSERT_FALSE(one.draft->warnings.empty()) << name << ", one cycle";
                    EXPECT_NE(one.draft->warnings.back().find("holds one whole cycle"),
                              std::string::npos)
                        << name << ", one cycle: " << one.draft->warnings.back();
                }
            }
        }
    });
}

} // namespace
