#pragma once

// One drum stroke made from nothing but arithmetic: decaying partials over a pitch, a burst of
// filtered noise where the skin is struck, a soft onset, and for an open bass stroke a pitch
// that glides up as the heel of the hand presses the skin. The recipe says what each stroke is;
// the demo library and the test fixtures each have their own.

#include <cstdint>
#include <vector>

namespace demolibrary {

struct Partial {
    double ratio; // of the stroke's pitch
    double amplitude;
    double decaySeconds; // time for the partial to fall to 1/e
};

// A burst of filtered noise: the skin struck.
struct Strike {
    double amplitude;
    double decaySeconds;
    double lowpass; // one-pole coefficient: near 1 dark, near 0 bright, 0 the noise itself
};

struct StrokeRecipe {
    std::vector<Partial> partials;
    Strike strike;
    double level = 1.0;
    // The pitch rises by this fraction of itself, most of it within `glideSeconds`; 0: none.
    double glide = 0.0;
    double glideSeconds = 0.09;
    // A raised-cosine onset this long keeps the attack from clicking harder than a skin does.
    double onsetSeconds = 0.0015;
};

// The noise every stroke of the demo library is struck with.
constexpr uint64_t kDemoNoiseSeed = 0x9E3779B97F4A7C15ull;

// One stroke at `velocity` (1 = a normal stroke), mono at `rate`, from its attack (a silent
// first sample, where the onset begins) until its slowest part has fallen by 60 dB. The same
// arguments give the same samples, bit for bit, on every machine.
std::vector<float> SynthesizeStroke(const StrokeRecipe& recipe, double pitch, double rate,
                                    double velocity, uint64_t noiseSeed = kDemoNoiseSeed);

} // namespace demolibrary
