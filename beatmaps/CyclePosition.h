#pragma once

// The display's position: where on the time axis of SliceGrid the heard sound stands, and where
// in its cycle that is.

#include "beatmaps/SliceTables.h"

#include <cstdint>

namespace beatmaps {

// The display's own cursor into SliceOrder and the position it saw at the previous draw.
struct OrderCursor {
    uint16_t DisplayOrderPos = 0;
    float LastDrawnPos = 0.0f;
};

// The grid position of sound fraction `b` at speed factor `factor` (never 0). The order-aware
// form follows the play steps through `cursor`; the plain one finds the step on the grid.
double GridPosition(const SliceTablesView& t, double b, double factor, bool orderAware,
                    OrderCursor& cursor);

// How the beats of a pass are heard: `passSeconds` long as written, played at speed factor
// `factor`, `beatsPerCycle` beats a cycle (above 0) and `loops` cycles a pass (at least 1 is
// counted), the sound `rate` frames a second. A pass of no length or a sound of no rate hears no
// frame (frameBeats 0).
struct BeatPace {
    int64_t passBeats = 1;   // beats a pass
    double beatMs = 0.0;     // one beat's heard length
    double frameBeats = 0.0; // one frame of the sound, in beats
};
BeatPace PaceOfBeats(double passSeconds, double factor, short beatsPerCycle, short loops,
                     uint32_t rate);

// The beat a heard pass position stands on, and how long the beat check may sleep before it
// looks again: half of what is left of the beat, at most 40 ms (so that a faster speed factor
// is soon noticed), and 1 ms in the last few, so that the next beat is told the millisecond it
// is heard.
struct HeardBeat {
    int64_t beat = 0; // whole beats into the pass, 0 .. passBeats - 1
    short matra = 1;  // the beat of its cycle, from 1
    double sleepMs = 1.0;
};
// `pass` on the time axis of SliceGrid (a pass is 1), `passBeats` beats a pass and
// `beatsPerCycle` beats a cycle (both above 0), `beatMs` a beat's heard length and
// `frameBeats` one frame of the sound in beats.
HeardBeat BeatHeard(double pass, int64_t passBeats, short beatsPerCycle, double beatMs,
                    double frameBeats);

// The one cycle wrap: where in its cycle a position of `cycles` cycles stands, the fraction of
// the cycle in (0, 1] (a whole number of cycles stands at 1, the cycle's end); a position at or
// before the start (0 or below) as it is; 0 for no position (not finite). Exact: it subtracts
// whole cycles, so a large position wraps to the same bits as a small one.
double CycleFraction(double cycles);

} // namespace beatmaps
