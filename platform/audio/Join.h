#pragma once

// Joins: what a jump leaves behind (the crossfade's outgoing voice) and what a reader plays
// past the end of the material it was sent to (a gate, or the material's own decay carried
// on). The channel owns one Join and renders it at mix time; every function here runs with the
// engine lock held, on the mixing thread or on an API call's thread.

#include "platform/audio/PcmSound.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace audio::detail {

constexpr int64_t kNeverFrame = std::numeric_limits<int64_t>::max();
// A joined stretch is rendered in blocks of at most this many frames, into the channel's own
// scratch.
constexpr size_t kJoinBlockFrames = 256;

enum class TailMode : uint8_t { RunOn, Gate, Extend };

// What a reader plays from `start` on, instead of the sound, until the next jump.
struct Tail {
    TailMode mode = TailMode::RunOn;
    int64_t start = kNeverFrame; // first reader frame replaced
    int64_t ramp = 0;            // gate: frames of fade-out that end at start

    // Extension: the material swings back and forth between two peaks, `low` and `high`, so
    // that it never meets a seam, under a gain that carries on the decay it was following.
    int64_t low = 0;
    int64_t high = 0;
    double backFactor = 1.0; // gain per output frame while swinging back towards `low`
    double pos = 0.0;        // where in the sound the swing is
    double gain = 1.0;
    bool back = true;
    bool begun = false;

    // The first reader frame that needs shaping: the gate's ramp starts before its tail.
    int64_t Boundary() const { return mode == TailMode::Gate ? start - ramp : start; }
};

// A reader over the sound: a frame and a 32-bit fraction of one, moving by `step` (32.32 fixed
// point) per output frame.
struct Voice {
    int64_t frame = 0;
    uint32_t frac = 0;
    uint64_t step = 0;
    Tail tail;
    bool wrapsPastEnd = false; // reads on from the start past the sound's end, else silence
};

// A gain that moves linearly from `from` by `delta` per output frame.
struct Ramp {
    double from = 1.0;
    double delta = 0.0;
};

// A join as the API asks for it, in frames.
struct JoinRequest {
    int64_t fadeFrames = 0; // output frames of crossfade
    uint32_t fadeMs = 0;    // also the length of the fade before the sound's end
    TailMode tail = TailMode::RunOn;
    int64_t tailFrame = 0;
    uint32_t tailFadeMs = 0;
    double rate = 0.0; // Hz from the jump on; 0 keeps it
    uint32_t tag = 0;
};

// The joins of one channel.
struct Join {
    Tail tail;           // of the channel's own reader, from its last jump
    int64_t endRamp = 0; // source frames of the fade before the sound's end, 0 for none
    int64_t fadeFrames = 0;
    int64_t fadeDone = 0;
    Voice outgoing; // what the last jump left, fading out while fadeDone < fadeFrames
    uint32_t tag = 0;
    uint64_t played = 0; // output frames since the last jump

    bool Fading() const { return fadeDone < fadeFrames; }
    void EndShaping() {
        tail = Tail{};
        endRamp = 0;
        fadeFrames = 0;
        fadeDone = 0;
    }
};

// Mixing thread: no allocation, no I/O, no waiting.
// The tail of a reader sent to `from` whose material ends at `end`: a gate fading out over
// `gateFrames`, or the material's decay carried on (for a reader moving by `step`).
Tail MakeTail(const PcmSound& sound, TailMode mode, int64_t from, int64_t end, int64_t gateFrames,
              uint64_t step);

// Mixing thread: no allocation, no I/O, no waiting.
// Adds up to `frames` frames of `voice` to `out` (stereo floats) under `ramp` and the channel's
// gains, and moves it on; stops once the reader reaches `limit`, as the plain mixer does. The
// last `endRamp` frames of the sound fade out. Returns the frames made.
size_t RenderVoice(const PcmSound& sound, Voice& voice, float* out, size_t frames, int64_t limit,
                   int64_t endRamp, Ramp ramp, float left, float right);

} // namespace audio::detail
