#pragma once

// The slice sequencer's arithmetic: which step follows, which slice it plays, where in the
// sound it starts and where its end falls at a speed factor.

#include "beatmaps/SliceTables.h"

#include <cstdint>

namespace beatmaps {

// The lowest speed factor a variable sound plays at: a factor of 0 or below would put every
// step's end at its own start.
constexpr float kMinSpeedFactor = 0.05f;
// A start fraction at or below this counts as no start point (compared as a 32-bit float): a
// load and the cycle's frame both use it, so a start point is loaded as it is drawn.
constexpr float kMinStartFraction = 0.1f;

// Every function here runs on the mixing thread too: no allocation, no I/O, no waiting.

// The step after `current`; compared as signed, so that with no grid steps it is always 0.
uint16_t NextStep(const SliceTablesView& t, uint16_t current);

// A step whose slice the source map does not have plays slice 0; no index leaves the table.
uint16_t PlayedSlice(const SliceTablesView& t, uint16_t step);

// The factor a variable sound plays at for a speed asked for (1 when not variable); NaN and
// anything below the floor play at the floor.
float PlayingSpeed(const SliceTablesView& t, float speed);

// Whether `speed` lies above the cap a slice order sets (fMaxSpeed).
bool AboveCap(const SliceTablesView& t, float speed);

// The byte where slice `slice` starts.
int64_t SliceStartByte(const SliceTablesView& t, uint16_t slice);

// The byte where step `step`, started at byte `start` of its slice, ends at factor `factor`:
// its time on the grid, scaled, measured from its slice's start.
int64_t StepEndByte(const SliceTablesView& t, uint16_t step, int64_t start, double factor);

// Where a load starts a pass: the step, the byte where its slice starts and the byte the stream
// is placed at.
struct StartPoint {
    uint16_t step = 0;
    int64_t jump = 0;
    int64_t at = 0;
};
// The start at `s` cycles into a pass of `loops` cycles. `atStepStart` (a clicked start on a
// variable sound): the start of the first step at or after it, a click in the last step the
// next pass's first; else the place inside the step it falls in, its offset scaled by `factor`.
StartPoint StartInPass(const SliceTablesView& t, double s, short loops, bool atStepStart,
                       double factor);

} // namespace beatmaps
