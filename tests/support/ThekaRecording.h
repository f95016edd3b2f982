#pragma once

// A synthesised accompaniment recording whose every stroke time is known: K cycles of N matras
// at a tempo, with strokes between the matras, rests, a spread of every stroke's timing and a
// slow drift of the tempo. The recording ends where the next cycle would begin.

#include "tests/support/RecordedHits.h"
#include "tests/support/TablaStrokes.h"

#include <cstdint>
#include <vector>

namespace testsupport {

struct ThekaPlan {
    double bpm = 120;
    int matras = 16;
    int cycles = 2;
    uint32_t rate = 44100;
    // Strokes per matra: 2 adds one halfway, 3 two at the thirds, ... (1: the matras only).
    int strokesPerMatra = 1;
    // Level of the strokes between the matras, as a fraction of a matra's (about 0.85).
    double betweenLevel = 0.35;
    // A quiet stroke three quarters through some matras.
    bool ghosts = false;
    // Matras of the cycle (0 = the first) that have no stroke of their own.
    std::vector<int> rests;
    // Which matras of the cycle the theka strikes with the bass (dha, dhin); the others get a
    // lighter stroke without it (tin, ta). Empty: every matra alike.
    std::vector<bool> bass;
    // The matra of the cycle the recording begins on (0: sam).
    int startMatra = 0;
    // Every stroke is moved by up to this much, either way (the first never before the start).
    double spreadMs = 0;
    // The tempo glides from (1 - drift) to (1 + drift) times `bpm` over the recording.
    double driftFraction = 0;
    // Silence before the first matra, and sound after the last cycle (in matras).
    double leadInMs = 0;
    double extraMatras = 0;
    uint32_t seed = 1;
    // Real recorded hits to play the strokes with, instead of synthesised ones (the rate must
    // be theirs); a stroke's attack is then where its hit becomes audible.
    const HitKit* kit = nullptr;
};

struct ThekaRecording {
    uint32_t rate = 0;
    std::vector<float> samples;
    std::vector<TablaStroke> strokes;
    // Where each matra 0 .. N·K falls by the tempo alone (the last: where the loop ends).
    std::vector<double> beatSeconds;
    // The attack of each matra's own stroke, by the spread; negative on a rest.
    std::vector<double> attackSeconds;
    double Seconds() const { return double(samples.size()) / rate; }
};

ThekaRecording MakeTheka(const ThekaPlan& plan);

// Two cycles of 16 at 120 a minute as a hand plays them: half-matra strokes, ghost strokes, a
// rest on matra 6, ±10 ms spread and a 2 % drift.
ThekaPlan PlayedTeentaal();

// Two cycles of 8 matras at 60 a minute, then two at 75, mono at 44100 Hz: no one tempo holds.
std::vector<float> TempoJump();

} // namespace testsupport
