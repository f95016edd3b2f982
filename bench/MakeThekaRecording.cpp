// Writes the recording that scripts/bench-beatmap analyses: a synthesised theka of 16 matras at
// 120 beats a minute with half-matra strokes, ghost strokes, rests, a spread of every stroke's
// timing and a slow drift, as a 16-bit stereo WAV.
// Usage: MakeThekaRecording OUT.wav [MINUTES]

#include "tests/support/ThekaRecording.h"
#include "tests/support/WavWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: MakeThekaRecording OUT.wav [MINUTES]\n");
        return 2;
    }
    const double minutes = argc == 3 ? std::atof(argv[2]) : 10.0;
    testsupport::ThekaPlan plan;
    plan.bpm = 120;
    plan.matras = 16;
    plan.cycles = std::max(1, int(std::lround(minutes * plan.bpm / plan.matras)));
    plan.strokesPerMatra = 2;
    plan.ghosts = true;
    plan.rests = {6, 14};
    plan.spreadMs = 10;
    plan.driftFraction = 0.02;
    const testsupport::ThekaRecording r = testsupport::MakeTheka(plan);
    testsupport::WriteWav(argv[1], {r.rate, 2}, testsupport::ToPcm16(r.samples, 2));
    std::printf("%s: %.1f s, %zu strokes\n", argv[1], r.Seconds(), r.strokes.size());
    return 0;
}
