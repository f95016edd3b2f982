#include "tests/support/ThekaRecording.h"

#include <algorithm>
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

Bol MatraBol(int matra) {
    constexpr Bol kCycle[] = {Bol::Dhin, Bol::Na, Bol::Tin, Bol::Dhin, Bol::Na, Bol::Dha};
    return kCycle[size_t(matra) % std::size(kCycle)];
}

} // namespace

ThekaRecording MakeTheka(const ThekaSpec& spec) {
    std::mt19937 random(spec.seed);
    const int loopMatras = spec.matras * spec.cycles;
    const int extraWhole = int(std::ceil(spec.extraMatras));
    const int allMatras = loopMatras + extraWhole;
    const double period = 60.0 / spec.bpm;

    // Matra times by the tempo alone; the tempo glides evenly over the loop.
    std::vector<double> matraTimes{spec.leadInMs / 1000.0};
    std::vector<double> periods;
    for (int k = 0; k < allMatras; ++k) {
        const double progress =
            loopMatras > 1 ? double(std::min(k, loopMatras - 1)) / (loopMatras - 1) : 0.5;
        const double tempo = 1.0 - spec.driftFraction + 2 * spec.driftFraction * progress;
        periods.push_back(period / tempo);
        matraTimes.push_back(matraTimes.back() + periods.back());
    }
    const double seconds = matraTimes[size_t(loopMatras)] + spec.extraMatras * periods.back();
    const auto frames = int64_t(std::llround(seconds * spec.rate));

    ThekaRecording r;
    r.rate = spec.rate;
    auto spread = [&] { return (2 * Uniform(random) - 1) * spec.spreadMs / 1000.0; };
    auto strokeFrame = [&](double time) { return std::llround(std::max(0.0, time) * spec.rate); };
    for (int k = 0; k < allMatras; ++k) {
        const int matra = (k + spec.startMatra) % spec.matras;
        const double start = matraTimes[size_t(k)];
        const bool rest =
            std::find(spec.rests.begin(), spec.rests.end(), matra) != spec.rests.end();
        double attack = -1;
        if (!rest) {
            const bool withBass = !spec.bass.empty() && spec.bass[size_t(matra)];
            const double base = spec.bass.empty() || withBass ? kMatraLevel : kLightLevel;
            const double level =
                matra == 0 ? kSamLevel : base + kMatraLevelSpread * Uniform(random);
            const Bol bol = matra == 0          ? Bol::Dha
                            : withBass          ? Bol::Dhin
                            : spec.bass.empty() ? MatraBol(matra)
                                                : Bol::Tin;
            const int64_t frame = strokeFrame(start + spread());
            r.strokes.push_back({frame, level, bol});
            if (frame < frames)
                attack = double(frame) / spec.rate;
        }
        if (k <= loopMatras) {
            r.beatSeconds.push_back(start);
            r.attackSeconds.push_back(attack);
        }
        for (int j = 1; j < spec.strokesPerMatra; ++j) {
            const double at = start + periods[size_t(k)] * j / spec.strokesPerMatra + spread();
            const double level = spec.betweenLevel * (0.9 + 0.2 * Uniform(random));
            r.strokes.push_back({strokeFrame(at), level, j % 2 ? Bol::Ke : Bol::Na});
        }
        if (spec.ghosts && spec.strokesPerMatra % 4 != 0 && Uniform(random) < kGhostChance) {
            const double at = start + periods[size_t(k)] * kGhostAt + spread();
            r.strokes.push_back({strokeFrame(at), kGhostLevel, Bol::Ke});
        }
    }
    if (r.beatSeconds.size() == size_t(loopMatras)) {
        r.beatSeconds.push_back(matraTimes[size_t(loopMatras)]);
        r.attackSeconds.push_back(-1);
    }
    std::erase_if(r.strokes, [&](const TablaStroke& s) { return s.frame >= frames; });
    std::sort(r.strokes.begin(), r.strokes.end(),
              [](const TablaStroke& a, const TablaStroke& b) { return a.frame < b.frame; });
    r.samples = SynthesizeStrokes(r.strokes, spec.rate, frames);
    return r;
}

ThekaSpec PlayedTeentaal() {
    ThekaSpec spec;
    spec.strokesPerMatra = 2;
    spec.ghosts = true;
    spec.rests = {6};
    spec.spreadMs = 10;
    spec.driftFraction = 0.02;
    return spec;
}

} // namespace testsupport
