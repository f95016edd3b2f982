#pragma once

// Tabla-like strokes for beat-detection fixtures, made by the demo library's stroke synthesis
// with the fixtures' own recipes: a short noise burst (the attack) over a few exponentially
// decaying partials, with a sharper onset than the demo's. Deterministic: the same strokes give
// the same samples, bit for bit, on every run.

#include <cstdint>
#include <vector>

namespace testsupport {

enum class Bol : uint8_t {
    Na,  // right drum, ringing rim stroke
    Tin, // right drum, longer ring
    Ge,  // left drum, deep and gliding
    Ke,  // left drum, closed slap: mostly noise
    Dha, // Na and Ge together
    Dhin // Tin and Ge together
};

struct TablaStroke {
    int64_t frame;    // the stroke's attack: the silent sample its onset rises from
    double amplitude; // the stroke's peak, 0..1, times a headroom for overlapping strokes
    Bol bol;
};

// `frames` mono samples at `rate` holding the strokes (mixed, clipped at ±1).
std::vector<float> SynthesizeStrokes(const std::vector<TablaStroke>& strokes, uint32_t rate,
                                     int64_t frames);

// 16-bit samples of a mono signal, copied to `channels` channels.
std::vector<int16_t> ToPcm16(const std::vector<float>& mono, int channels);

} // namespace testsupport
