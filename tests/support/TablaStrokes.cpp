/*
 * Synthesizes strokes from a small table of voices. SynthesizeStrokes maps each stroke to one or
 * two voices, has AddVoice sum their noise and partials into a buffer of the stroke's own, scales
 * that buffer and mixes it into the output, which is clamped at the end. ToPcm16 converts such a
 * signal to interleaved integers. Noise seeds come from a stroke's position in the list, so
 * inserting or reordering strokes changes the noise of others.
 */
#include "tests/support/TablaStrokes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace testsupport {

namespace {

// The decay is a time constant: after decaySeconds the partial has fallen to 1/e, about 37
// percent.
struct Partial {
    double hz;
    double amplitude;
    double decaySeconds;
    double glideTo = 0; // Hz reached after kGlideSeconds (0: no glide)
};

struct Voice {
    double noiseAmplitude;
    double noiseDecaySeconds;
    std::vector<Partial> partials;
};

constexpr double kGlideSeconds = 0.12;
constexpr double kNoiseRiseSeconds = 0.0002;
constexpr double kPartialRiseSeconds = 0.0004;
// A partial is stopped when it has decayed by this many time constants (about -60 dB).
constexpr double kDecaysKept = 7.0;
// A stroke of amplitude 1 peaks at 0.6, so overlapping strokes have some room before the final
// clamp.
constexpr double kStrokeLevel = 0.6;
// The glide's rotation is recomputed this often; in between the pitch is held.
constexpr int kGlideBlock = 32;

const Voice kNa{
    0.5, 0.0025, {{420, 1.0, 0.18}, {840, 0.5, 0.12}, {1260, 0.35, 0.08}, {1720, 0.2, 0.05}}};
const Voice kTin{0.35, 0.002, {{420, 1.0, 0.35}, {840, 0.3, 0.2}, {1260, 0.2, 0.12}}};
// The lowest partial glides from 85 to 105 Hz; the one at 170 Hz holds its pitch.
const Voice kGe{0.3, 0.004, {{85, 1.0, 0.3, 105}, {170, 0.3, 0.15}}};
const Voice kKe{0.8, 0.008, {{160, 0.4, 0.04}}};

std::vector<const Voice*> VoicesOf(Bol bol) {
    switch (bol) {
    case Bol::Na:
        return {&kNa};
    case Bol::Tin:
        return {&kTin};
    case Bol::Ge:
        return {&kGe};
    case Bol::Ke:
        return {&kKe};
    case Bol::Dha:
        return {&kNa, &kGe};
    case Bol::Dhin:
        return {&kTin, &kGe};
    }
    return {};
}

// A small deterministic noise source, uniform in [-1, 1].
class Noise {
public:
    explicit Noise(uint64_t seed)
        : state_(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    double Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits divided by 2^52 lie in 0..2, and subtracting 1 centres them on zero. The
        // state's unsigned overflow is the generator's modulus.
        return double(state_ >> 11) / double(1ull << 52) - 1.0;
    }

private:
    uint64_t state_;
};

// Samples are added to what the buffer holds, which lets two voices share one stroke.
void AddVoice(const Voice& voice, double level, int64_t start, uint64_t seed, uint32_t rate,
              std::vector<float>& out) {
    const auto frames = int64_t(out.size());
    const double dt = 1.0 / rate;

    Noise noise(seed);
    // At 44100 Hz, a noise decay of 0.0025 s lasts 771 frames, or less if the buffer ends first.
    const auto noiseEnd =
        std::min(frames, start + int64_t(kDecaysKept * voice.noiseDecaySeconds * rate));
    for (int64_t f = std::max<int64_t>(start, 0); f < noiseEnd; ++f) {
        const double t = double(f - start) * dt;
        const double rise = std::min(1.0, t / kNoiseRiseSeconds);
        const double envelope = rise * std::exp(-t / voice.noiseDecaySeconds);
        out[size_t(f)] += float(level * voice.noiseAmplitude * envelope * noise.Next());
    }

    for (const Partial& p : voice.partials) {
        // A decaying rotation: one complex multiplication a sample.
        const double decay = std::exp(-dt / p.decaySeconds);
        // The factor's length is the decay per sample and its angle the phase advance, so the
        // phasor's imaginary part traces a decaying sine. At 44100 Hz, 420 Hz turns it about 3.4
        // degrees a sample.
        auto step = [&](double hz) { return std::polar(decay, 2 * std::numbers::pi * hz * dt); };
        std::complex<double> rotation = step(p.hz);
        std::complex<double> z(0.0, 0.0);
        std::complex<double> phasor(1.0, 0.0);
        const int64_t end = std::min(frames, start + int64_t(kDecaysKept * p.decaySeconds * rate));
        for (int64_t f = std::max<int64_t>(start, 0); f < end; ++f) {
            const int64_t n = f - start;
            // Only the rotation is replaced, never the phasor, so the phase stays continuous as
            // the pitch moves. Halfway through the glide, 85 to 105 Hz has reached about 95 Hz;
            // later the target is held.
            if (p.glideTo > 0 && n % kGlideBlock == 0) {
                const double progress = std::min(1.0, double(n) * dt / kGlideSeconds);
                rotation = step(p.hz + (p.glideTo - p.hz) * progress);
            }
            z = phasor;
            phasor *= rotation;
            const double rise = 1.0 - std::exp(-double(n) * dt / kPartialRiseSeconds);
            out[size_t(f)] += float(level * p.amplitude * rise * z.imag());
        }
    }
}

} // namespace

std::vector<float> SynthesizeStrokes(const std::vector<TablaStroke>& strokes, uint32_t rate,
                                     int64_t frames) {
    std::vector<float> out(size_t(std::max<int64_t>(frames, 0)), 0.0f);
    uint64_t index = 0;
    for (const TablaStroke& s : strokes) {
        // Counted before the range check, so a skipped stroke still uses up its number and later
        // strokes keep their noise.
        ++index;
        if (s.frame < 0 || s.frame >= frames)
            continue;
        // Each stroke is made alone, then scaled so that its peak is its amplitude.
        const std::vector<const Voice*> voices = VoicesOf(s.bol);
        // The slowest decay among the voices sets the buffer's length, so no partial is cut short
        // except by the end of the output.
        double longest = 0;
        for (const Voice* v : voices) {
            longest = std::max(longest, v->noiseDecaySeconds);
            for (const Partial& p : v->partials)
                longest = std::max(longest, p.decaySeconds);
        }
        std::vector<float> stroke(
            size_t(std::min(frames - s.frame, int64_t(kDecaysKept * longest * rate) + 1)), 0.0f);
        // Stroke 1 uses seeds 131 and 132, stroke 2 uses 262 and 263, so no two voices share a
        // seed.
        for (size_t v = 0; v < voices.size(); ++v)
            AddVoice(*voices[v], 1.0, 0, index * 131 + v, rate, stroke);
        size_t used = 0;
        float peak = 0;
        for (size_t n = 0; n < stroke.size(); ++n) {
            if (stroke[n] != 0)
                used = n + 1;
            peak = std::max(peak, std::fabs(stroke[n]));
        }
        // Scaling uses the measured peak, since the sum of noise and partials has no fixed
        // maximum. Amplitude 0.5 gives a peak of 0.3; an all-zero buffer gets scale 0 instead of a
        // division by zero.
        const double scale = peak > 0 ? kStrokeLevel * s.amplitude / peak : 0.0;
        for (size_t n = 0; n < used; ++n)
            out[size_t(s.frame) + n] += float(scale * stroke[n]);
    }
    for (float& x : out)
        x = std::clamp(x, -1.0f, 1.0f);
    return out;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& mono, int channels) {
    std::vector<int16_t> out;
    out.reserve(mono.size() * size_t(channels));
    for (float x : mono) {
        // Input must lie within -1..1, as the cast does not saturate; the two ends become -32767
        // and 32767.
        const auto sample = int16_t(std::lround(double(x) * 32767.0));
        for (int c = 0; c < channels; ++c)
            out.push_back(sample);
    }
    return out;
}

} // namespace testsupport
