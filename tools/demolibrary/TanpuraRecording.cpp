#include "tools/demolibrary/TanpuraRecording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace demolibrary {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kPartials = 32;
// The plucks of one round, in seconds from its start: the first string, the two Sa strings,
// then the low Sa held a little longer before the round begins again.
constexpr std::array<double, 4> kPluckAt = {0.0, 0.85, 1.7, 2.55};
// A string rings this long in the loop (it wraps round into the start), decaying with kDecay.
constexpr double kRingSeconds = 8.0;
constexpr double kDecaySeconds = 2.2;
// The bridge's buzz: a band of overtones that climbs from about the 3rd partial to the 14th
// while the string rings, each overtone swelling as the band passes it.
constexpr double kBandStart = 3.0;
constexpr double kBandEnd = 14.0;
constexpr double kBandRiseSeconds = 1.6;
constexpr double kBandWidth = 2.5;
constexpr double kBandGain = 1.6;
// Loudest sample of the loop: well under the tabla's, a drone sits behind it.
constexpr double kPeak = 0.5 * 32767.0;
constexpr double kAttackSeconds = 0.004;

// Partial n (1-based) at time t after the pluck.
double PartialGain(int n, double t) {
    const double band =
        kBandStart + (kBandEnd - kBandStart) * (1.0 - std::exp(-t / kBandRiseSeconds));
    const double distance = (double(n) - band) / kBandWidth;
    const double buzz = kBandGain * std::exp(-distance * distance);
    return (1.0 / std::pow(double(n), 0.9) + buzz / double(n) * 4.0) *
           std::exp(-t / kDecaySeconds * (1.0 + 0.02 * n));
}

} // namespace

std::optional<FirstString> FirstStringNamed(std::string_view name) {
    if (name == "pa")
        return FirstString::Pa;
    if (name == "ma")
        return FirstString::Ma;
    if (name == "ni")
        return FirstString::Ni;
    return std::nullopt;
}

std::string_view NameOf(FirstString string) {
    switch (string) {
    case FirstString::Ma:
        return "ma";
    case FirstString::Ni:
        return "ni";
    default:
        return "pa";
    }
}

double FirstStringRatio(FirstString string) {
    switch (string) {
    case FirstString::Ma:
        return std::exp2(5.0 / 12.0);
    case FirstString::Ni:
        return std::exp2(11.0 / 12.0);
    default:
        return std::exp2(7.0 / 12.0);
    }
}

std::vector<int16_t> RecordTanpura(const TanpuraTuning& tuning) {
    const auto frames = size_t(std::llround(kTanpuraLoopSeconds * tuning.rate));
    std::vector<double> loop(frames, 0.0);
    const double lowSa = tuning.sa / 2.0;
    const std::array<double, 4> pitches = {lowSa * FirstStringRatio(tuning.first), tuning.sa,
                                           tuning.sa, lowSa};
    const auto ring = size_t(kRingSeconds * tuning.rate);
    for (size_t s = 0; s < pitches.size(); ++s) {
        const auto start = size_t(std::llround(kPluckAt[s] * tuning.rate));
        const double f0 = pitches[s];
        for (int n = 1; n <= kPartials && double(n) * f0 < tuning.rate / 2.5; ++n) {
            const double omega = kTwoPi * double(n) * f0 / tuning.rate;
            for (size_t i = 0; i < ring; ++i) {
                const double t = double(i) / tuning.rate;
                const double attack = std::min(1.0, t / kAttackSeconds);
                // On the time of the loop, not of the pluck: a string plucked again rings on in
                // phase with what it still rings of the last round.
                loop[(start + i) % frames] +=
                    attack * PartialGain(n, t) * std::sin(omega * double(start + i));
            }
        }
    }
    double peak = 0.0;
    for (double v : loop)
        peak = std::max(peak, std::abs(v));
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = int16_t(std::lround(loop[i] / peak * kPeak));
    return samples;
}

} // namespace demolibrary
