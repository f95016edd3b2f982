#pragma once

// What one step of the sequencer does to the channel, worked out from plain values: where it
// starts, where it ends, and the join that takes the channel there (crossfade, what plays past
// the slice's end, the rate its key asks for, and the tag the display reads back). Pure: no
// channel, no control, so any step can be planned and checked on its own.

#include "platform/audio/bass.h"

#include <cstdint>

namespace playback {

// What a step's jump carries for the display: the step, and whether its bytes tell its time.
constexpr DWORD kTagStepMask = 0xFFFF;
constexpr DWORD kTagStep = 1u << 16;    // a step of the sequencer
constexpr DWORD kTagRetimed = 1u << 17; // transposed, given a tail, or past the sound's end
constexpr DWORD kTagPlaced = 1u << 18;  // a load's first step, begun inside it

struct StepRequest {
    uint16_t step = 0;
    int64_t jump = 0;      // byte where the step's slice starts
    int64_t from = 0;      // byte it starts at: the slice start, or a place a load starts at
    int64_t end = 0;       // byte where it ends at 0 cents
    int64_t sliceEnd = -1; // byte where its slice ends, -1 when the tables have none
    int64_t sourceBytes = 0;
    bool placed = false;          // a load's first step
    long cents = 0;               // its key, within the range it plays in
    long centsBefore = 0;         // the key of the step before
    DWORD fadeMs = 0;             // the crossfade into it
    DWORD tail = BASS_TAIL_RUNON; // what plays past its slice's end
    DWORD tailFadeMs = 0;
    DWORD baseRate = 0; // the rate SetRate gave (or the sound's own); 0 when unknown
    int64_t frameBytes = 4;
    // Frames (at baseRate) the transposed steps before ran over, to be made up by this one.
    double carry = 0.0;
};

struct StepPlan {
    BASS_JOIN join{};
    int64_t start = 0;   // byte the channel jumps to
    int64_t stepEnd = 0; // byte where the step's time is up
    // Frames (at baseRate) a transposed step is to last, 0 for a step not re-timed by its key.
    int64_t heard = 0;
};

StepPlan PlanStep(const StepRequest& request);

// The rate that plays `hz` `cents` higher.
int TransposedHz(double hz, long cents);

} // namespace playback
