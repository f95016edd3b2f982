#pragma once

// A section of the cycle on loop: the matras from..to of the first cycle of a pass, as the play
// steps that lie in them, and the step that follows another when only they are played.

#include "beatmaps/SliceTables.h"

#include <cstdint>

namespace beatmaps {

// The steps first..last, packed into one word so that the mixing thread reads both at once.
// kWholeCycle plays every step.
constexpr uint32_t kWholeCycle = 0xFFFFFFFFu;
constexpr uint32_t PackSection(uint16_t first, uint16_t last) {
    return (uint32_t(first) << 16) | last;
}

// The steps of matras from..to (1-based, within one cycle of `beats`, `loops` cycles a pass):
// every step whose time on the grid lies in them. kWholeCycle when the matras do not make a
// section (0, reversed, past the cycle) or no step begins in them.
uint32_t SectionSteps(const SliceTablesView& t, int beats, int loops, int from, int to);

// Mixing thread too: no allocation, no I/O, no waiting.
// The step after `current` within `section`: the next step, or the section's first where the
// next lies outside it.
uint16_t NextStepInSection(const SliceTablesView& t, uint16_t current, uint32_t section);

} // namespace beatmaps
