#pragma once

// The slice sequencer's arithmetic: which step follows, which slice it plays, where in the
// sound it starts and where its end falls at a speed factor.

#include "beatmaps/SliceTables.h"

#include <cstdint>

namespace beatmaps {

// The lowest speed factor a variable sound plays at: a factor of 0 or below would put every
// step's end at its own start.
constexpr float kMinSpeedFactor = 0.05f;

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

} // namespace beatmaps
