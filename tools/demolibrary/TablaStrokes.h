#pragma once

// Tabla strokes made from nothing but arithmetic. The dayan (right drum) rings with
// near-harmonic partials over its tuned Sa; the bayan (left drum) booms an octave and more below
// with a rising glide as the heel of the hand presses the skin. Damped strokes stop almost at
// once.

#include "tools/demolibrary/StrokeSynthesis.h"

#include <cstdint>
#include <vector>

namespace demolibrary {

enum class Stroke {
    Ge,  // bayan, open: a low boom whose pitch glides up
    Ke,  // bayan, flat hand: a short thud
    Na,  // dayan, on the rim: bright, ringing, fundamental damped
    Ta,  // dayan, sharper than na, shorter ring
    Tin, // dayan, on the open skin: rings on the fundamental
    Ti,  // dayan, closed: a short click
};

// Whether the stroke is played on the bayan.
bool OnBayan(Stroke stroke);

struct StrokeVoice {
    double sa = 277.18;    // the dayan's tuning, Hz
    double rate = 44100.0; // frames a second
};

// One stroke at `velocity` (1 = a normal stroke), mono, from its attack until it has died away.
std::vector<float> SynthesizeStroke(Stroke stroke, const StrokeVoice& voice, double velocity);

// The bayan's open pitch at the attack, and where its glide settles, as fractions of Sa.
constexpr double kBayanStartOfSa = 0.36;
constexpr double kBayanGlide = 0.22;

} // namespace demolibrary
