/*
 * Renders one drum stroke as mono float samples by adding decaying sine partials to a burst of
 * low-passed noise. The recipe's decay times set the length; each frame then sums the partials at
 * the gliding pitch, adds the noise and scales the result by onset, level and velocity. Equal
 * arguments, seed included, repeat the same noise.
 */
#include "tools/demolibrary/StrokeSynthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demolibrary {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A small linear congruential generator: the same noise on every machine.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    double Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits, centred on zero, give a value from -1 up to but not including 1.
        return double(int64_t(state_ >> 11) - (int64_t(1) << 52)) / double(int64_t(1) << 52);
    }

private:
    uint64_t state_;
};

} // namespace

std::vector<float> SynthesizeStroke(const StrokeRecipe& recipe, double pitch, double rate,
                                    double velocity, uint64_t noiseSeed) {
    // Long enough for the slowest part to fall by 60 dB.
    double longest = recipe.strike.decaySeconds;
    for (const Partial& p : recipe.partials)
        longest = std::max(longest, p.decaySeconds);
    // A decay falls by 1000 after ln 1000, about 6.9, time constants: 0.1 s at 44100 Hz gives
    // 30464 frames.
    const size_t frames = size_t(std::ceil(longest * std::log(1000.0) * rate));
    std::vector<float> out(frames, 0.0f);

    const double attack = recipe.onsetSeconds * rate;
    const bool glides = recipe.glide != 0.0;
    std::vector<double> phases(recipe.partials.size(), 0.0);
    Noise noise(noiseSeed);
    double filtered = 0.0;
    for (size_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        const double at =
            pitch *
            (glides ? 1.0 + recipe.glide * (1.0 - std::exp(-t / recipe.glideSeconds)) : 1.0);
        double value = 0.0;
        for (size_t i = 0; i < recipe.partials.size(); ++i) {
            const Partial& p = recipe.partials[i];
            value += p.amplitude * std::exp(-t / p.decaySeconds) * std::sin(phases[i]);
            // Phase is accumulated because the pitch moves; computing it from t would bend the
            // glide.
            phases[i] += kTwoPi * at * p.ratio / rate;
        }
        filtered = recipe.strike.lowpass * filtered + (1.0 - recipe.strike.lowpass) * noise.Next();
        value += recipe.strike.amplitude * std::exp(-t / recipe.strike.decaySeconds) * filtered;
        // An attack of 0 never reaches the division.
        const double onset =
            double(n) < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * double(n) / attack) : 1.0;
        out[n] = float(value * onset * recipe.level * velocity);
    }
    return out;
}

} // namespace demolibrary
