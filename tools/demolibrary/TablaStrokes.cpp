#include "tools/demolibrary/TablaStrokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace demolibrary {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The dayan's modes sit close to the harmonics of its Sa but not on them: the loaded centre
// (syahi) pulls them near, never exactly there.
constexpr double kDayanRatios[] = {1.000, 2.004, 2.993, 4.011, 5.018};

struct Partial {
    double ratio; // of the stroke's base pitch
    double amplitude;
    double decaySeconds; // time for the partial to fall to 1/e
};

// A burst of filtered noise: the skin struck.
struct Strike {
    double amplitude;
    double decaySeconds;
    double lowpass; // one-pole coefficient: near 1 dark, near 0 bright
};

struct Recipe {
    std::vector<Partial> partials;
    Strike strike;
    double level;
};

std::vector<Partial> Dayan(std::span<const double> amplitudes, std::span<const double> decays) {
    std::vector<Partial> partials;
    for (size_t i = 0; i < amplitudes.size(); ++i)
        partials.push_back({kDayanRatios[i], amplitudes[i], decays[i]});
    return partials;
}

Recipe RecipeOf(Stroke stroke) {
    switch (stroke) {
    case Stroke::Na: {
        // The ring finger rests on the syahi's edge: the fundamental is damped, the second and
        // third modes ring on.
        const double a[] = {0.25, 1.0, 0.62, 0.38, 0.22};
        const double d[] = {0.22, 0.75, 0.55, 0.38, 0.26};
        auto partials = Dayan(a, d);
        partials.push_back({9.27, 0.12, 0.012}); // the rim's own click
        return {partials, {0.22, 0.004, 0.2}, 0.8};
    }
    case Stroke::Ta: {
        const double a[] = {0.15, 0.85, 0.85, 0.5, 0.32};
        const double d[] = {0.15, 0.45, 0.38, 0.28, 0.2};
        auto partials = Dayan(a, d);
        partials.push_back({9.27, 0.16, 0.01});
        return {partials, {0.3, 0.005, 0.15}, 0.85};
    }
    case Stroke::Tin: {
        const double a[] = {1.0, 0.4, 0.18, 0.08, 0.04};
        const double d[] = {0.9, 0.5, 0.35, 0.25, 0.2};
        return {Dayan(a, d), {0.12, 0.003, 0.5}, 0.7};
    }
    case Stroke::Ti: {
        // Fingers flat on the syahi: the modes are choked within a few tens of milliseconds.
        const double a[] = {0.5, 0.35, 0.25};
        const double d[] = {0.035, 0.025, 0.02};
        return {Dayan(a, d), {0.45, 0.008, 0.3}, 0.55};
    }
    case Stroke::Ke:
        return {{{0.8, 1.0, 0.03}, {1.7, 0.3, 0.02}}, {0.6, 0.015, 0.85}, 0.7};
    case Stroke::Ge:
        return {{{1.0, 1.0, 0.55}, {2.0, 0.3, 0.3}, {3.0, 0.1, 0.2}}, {0.5, 0.01, 0.75}, 1.0};
    }
    return {};
}

// A small linear congruential generator: the same noise on every machine.
class Noise {
public:
    double Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return double(int64_t(state_ >> 11) - (int64_t(1) << 52)) / double(int64_t(1) << 52);
    }

private:
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// The bayan's pitch, as a fraction of its start, t seconds after the attack.
double GlideAt(double t) {
    constexpr double kGlideSeconds = 0.09;
    return 1.0 + kBayanGlide * (1.0 - std::exp(-t / kGlideSeconds));
}

} // namespace

bool OnBayan(Stroke stroke) {
    return stroke == Stroke::Ge || stroke == Stroke::Ke;
}

std::vector<float> SynthesizeStroke(Stroke stroke, const StrokeVoice& voice, double velocity) {
    const Recipe recipe = RecipeOf(stroke);
    const bool bayan = OnBayan(stroke);
    const bool glides = stroke == Stroke::Ge;
    const double base = bayan ? voice.sa * kBayanStartOfSa : voice.sa;

    // Long enough for the slowest partial to fall by 60 dB.
    double longest = recipe.strike.decaySeconds;
    for (const Partial& p : recipe.partials)
        longest = std::max(longest, p.decaySeconds);
    const size_t frames = size_t(std::ceil(longest * std::log(1000.0) * voice.rate));
    std::vector<float> out(frames, 0.0f);

    // A soft onset of 1.5 ms keeps the attack from clicking harder than a real skin does.
    const double attack = 0.0015 * voice.rate;
    std::vector<double> phases(recipe.partials.size(), 0.0);
    Noise noise;
    double filtered = 0.0;
    for (size_t n = 0; n < frames; ++n) {
        const double t = double(n) / voice.rate;
        const double pitch = base * (glides ? GlideAt(t) : 1.0);
        double value = 0.0;
        for (size_t i = 0; i < recipe.partials.size(); ++i) {
            const Partial& p = recipe.partials[i];
            value += p.amplitude * std::exp(-t / p.decaySeconds) * std::sin(phases[i]);
            phases[i] += kTwoPi * pitch * p.ratio / voice.rate;
        }
        filtered = recipe.strike.lowpass * filtered + (1.0 - recipe.strike.lowpass) * noise.Next();
        value += recipe.strike.amplitude * std::exp(-t / recipe.strike.decaySeconds) * filtered;
        const double onset =
            double(n) < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * double(n) / attack) : 1.0;
        out[n] = float(value * onset * recipe.level * velocity);
    }
    return out;
}

} // namespace demolibrary
