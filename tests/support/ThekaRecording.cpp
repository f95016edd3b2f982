/*
 * Builds a recording from a plan in three steps: the time of every matra by the tempo alone, then
 * the strokes with their spread and levels, then the sound, from a kit's hits or from synthesis.
 * Alongside the samples it keeps the strokes, the even beat times and the real attacks. One seeded
 * generator feeds every random choice, so adding, removing or reordering a draw changes all the
 * strokes after it.
 */
#include "tests/support/ThekaRecording.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace testsupport {

namespace {

constexpr double kSamLevel = 1.0;
constexpr double kMatraLevel = 0.75;
constexpr double kMatraLevelSpread = 0.15;
constexpr double kLightLevel = 0.55;
constexpr double kGhostLevel = 0.12;
constexpr double kGhostAt = 0.75;
constexpr double kGhostChance = 0.5;

// Uniform in [0, 1), the same on every platform (the standard distributions are not).
double Uniform(std::mt19937& random) {
    return double(random()) / 4294967296.0;
}

// The pattern repeats every six matras whatever the cycle's length: matra 15 takes entry 3, a
// dhin.
Bol MatraBol(int matra) {
    constexpr Bol kCycle[] = {Bol::Dhin, Bol::Na, Bol::Tin, Bol::Dhin, Bol::Na, Bol::Dha};
    return kCycle[size_t(matra) % std::size(kCycle)];
}

// The hits a kit plays a bol with: dha and dhin are both hands, the light stroke and the bass
// together, as on the tabla.
std::vector<const RecordedHit*> HitsOf(const HitKit& kit, Bol bol) {
    switch (bol) {
    case Bol::Dha:
    case Bol::Dhin:
        return {&kit.tone, &kit.bass};
    case Bol::Ge:
        return {&kit.bass};
    case Bol::Na:
    case Bol::Tin:
        return {&kit.tone};
    case Bol::Ke:
        return {&kit.slap};
    }
    return {&kit.tone};
}

// Where the first of a bol's hits becomes audible, from where they are placed.
int64_t FirstAudible(const HitKit& kit, Bol bol) {
    // HitsOf gives at least one hit for each bol, so this start value is always replaced.
    int64_t first = INT64_MAX;
    for (const RecordedHit* hit : HitsOf(kit, bol))
        first = std::min(first, hit->firstSample);
    return first;
}

constexpr double kHitLevel = 0.5;
constexpr double kBellLevel = 0.4;

// Lays each hit's whole file, leading silence included, at the stroke's frame, so it is heard
// firstSample frames later. Strokes must not have a negative frame: only the end of the output is
// checked here.
std::vector<float> PlayHits(const std::vector<TablaStroke>& strokes, const HitKit& kit,
                            int64_t frames) {
    std::vector<float> out(size_t(frames), 0.0f);
    auto add = [&](const RecordedHit& hit, int64_t at, double level) {
        for (size_t n = 0; n < hit.samples.size() && at + int64_t(n) < frames; ++n)
            out[size_t(at) + n] += float(level * hit.samples[n]);
    };
    for (const TablaStroke& s : strokes) {
        for (const RecordedHit* hit : HitsOf(kit, s.bol))
            add(*hit, s.frame, kHitLevel * s.amplitude);
        // The level tells sam apart: the other matras' own strokes stay below 0.75 + 0.15 = 0.9.
        if (s.amplitude >= 1.0) // sam
            add(kit.bell, s.frame, kBellLevel);
    }
    for (float& x : out)
        x = std::clamp(x, -1.0f, 1.0f);
    return out;
}

} // namespace

ThekaRecording MakeTheka(const ThekaPlan& plan) {
    std::mt19937 random(plan.seed);
    const int loopMatras = plan.matras * plan.cycles;
    // A part of a matra is planned as a whole one and cut at the recording's end: 1.5 extra matras
    // plan the strokes of two.
    const int extraWhole = int(std::ceil(plan.extraMatras));
    const int allMatras = loopMatras + extraWhole;
    const double period = 60.0 / plan.bpm;

    // Matra times by the tempo alone; the tempo glides evenly over the loop.
    std::vector<double> matraTimes{plan.leadInMs / 1000.0};
    std::vector<double> periods;
    for (int k = 0; k < allMatras; ++k) {
        // Runs from 0 on the loop's first matra to 1 on its last; extra matras keep the last
        // tempo. A loop of one matra takes the middle, which is `bpm` itself.
        const double progress =
            loopMatras > 1 ? double(std::min(k, loopMatras - 1)) / (loopMatras - 1) : 0.5;
        // With a drift of 0.02 at 120 a minute the periods shrink from 0.5 / 0.98 = 0.510 s to 0.5
        // / 1.02 = 0.490 s.
        const double tempo = 1.0 - plan.driftFraction + 2 * plan.driftFraction * progress;
        periods.push_back(period / tempo);
        matraTimes.push_back(matraTimes.back() + periods.back());
    }
    // Needs at least one matra, or there is no last period to read.
    const double seconds = matraTimes[size_t(loopMatras)] + plan.extraMatras * periods.back();
    const auto frames = int64_t(std::llround(seconds * plan.rate));

    ThekaRecording r;
    r.rate = plan.rate;
    auto spread = [&] { return (2 * Uniform(random) - 1) * plan.spreadMs / 1000.0; };
    // A spread that would move a stroke before the start leaves it on frame 0.
    auto strokeFrame = [&](double time) { return std::llround(std::max(0.0, time) * plan.rate); };
    for (int k = 0; k < allMatras; ++k) {
        const int matra = (k + plan.startMatra) % plan.matras;
        const double start = matraTimes[size_t(k)];
        const bool rest =
            std::find(plan.rests.begin(), plan.rests.end(), matra) != plan.rests.end();
        // Stays negative on a rest, and also when the stroke would sound only after the
        // recording's end.
        double attack = -1;
        if (!rest) {
            // A bass pattern that is not empty needs an entry for every matra of the cycle.
            const bool withBass = !plan.bass.empty() && plan.bass[size_t(matra)];
            // Struck with the bass, or without any pattern, a matra gets 0.75 to 0.9; a light one
            // gets 0.55 to 0.7.
            const double base = plan.bass.empty() || withBass ? kMatraLevel : kLightLevel;
            const double level =
                matra == 0 ? kSamLevel : base + kMatraLevelSpread * Uniform(random);
            // Sam is struck with the bass unless the tala's sam is light (rupak's falls on
            // its khali).
            const Bol bol = plan.bass.empty() ? (matra == 0 ? Bol::Dha : MatraBol(matra))
                            : withBass        ? (matra == 0 ? Bol::Dha : Bol::Dhin)
                                              : Bol::Tin;
            const int64_t frame = strokeFrame(start + spread());
            r.strokes.push_back({frame, level, bol});
            // With a kit, where the hit starts to sound: the bell's with sam, if earlier.
            int64_t audible = 0;
            if (plan.kit) {
                audible = FirstAudible(*plan.kit, bol);
                if (level >= 1.0)
                    audible = std::min(audible, plan.kit->bell.firstSample);
            }
            if (frame + audible < frames)
                attack = double(frame + audible) / plan.rate;
        }
        // The matra after the loop, if one is planned, supplies the closing entry; later ones are
        // heard but not listed.
        if (k <= loopMatras) {
            r.beatSeconds.push_back(start);
            r.attackSeconds.push_back(attack);
        }
        // These are played on rests too. Three strokes per matra put a ke at one third and a na at
        // two thirds.
        for (int j = 1; j < plan.strokesPerMatra; ++j) {
            const double at = start + periods[size_t(k)] * j / plan.strokesPerMatra + spread();
            const double level = plan.betweenLevel * (0.9 + 0.2 * Uniform(random));
            r.strokes.push_back({strokeFrame(at), level, j % 2 ? Bol::Ke : Bol::Na});
        }
        // With four strokes per matra, or a multiple of four, the three-quarter place is already
        // struck.
        if (plan.ghosts && plan.strokesPerMatra % 4 != 0 && Uniform(random) < kGhostChance) {
            const double at = start + periods[size_t(k)] * kGhostAt + spread();
            r.strokes.push_back({strokeFrame(at), kGhostLevel, Bol::Ke});
        }
    }
    // Without extra matras nothing is struck where the loop ends, so the closing beat is added by
    // hand. Both lists then hold matras times cycles plus one entries.
    if (r.beatSeconds.size() == size_t(loopMatras)) {
        r.beatSeconds.push_back(matraTimes[size_t(loopMatras)]);
        r.attackSeconds.push_back(-1);
    }
    // Keeps `strokes` to those that start within the samples.
    std::erase_if(r.strokes, [&](const TablaStroke& s) { return s.frame >= frames; });
    // Spread and ghosts are added matra by matra and can fall out of time order.
    std::sort(r.strokes.begin(), r.strokes.end(),
              [](const TablaStroke& a, const TablaStroke& b) { return a.frame < b.frame; });
    // The kit's hits are copied sample for sample, so `rate` has to be kHitRate for them to keep
    // their pitch and length.
    r.samples = plan.kit ? PlayHits(r.strokes, *plan.kit, frames)
                         : SynthesizeStrokes(r.strokes, plan.rate, frames);
    return r;
}

ThekaPlan PlayedTeentaal() {
    ThekaPlan plan;
    plan.strokesPerMatra = 2;
    plan.ghosts = true;
    plan.rests = {6};
    plan.spreadMs = 10;
    plan.driftFraction = 0.02;
    return plan;
}

// 16 matras of 1 s, then 16 of 0.8 s: 28.8 s in all. The second part begins on its own sam exactly
// where the first ends.
std::vector<float> TempoJump() {
    ThekaPlan slow;
    slow.bpm = 60;
    slow.matras = 8;
    slow.cycles = 2;
    slow.strokesPerMatra = 2;
    ThekaPlan fast = slow;
    fast.bpm = 75;
    fast.seed = 2;
    std::vector<float> samples = MakeTheka(slow).samples;
    const std::vector<float> rest = MakeTheka(fast).samples;
    samples.insert(samples.end(), rest.begin(), rest.end());
    return samples;
}

} // namespace testsupport
