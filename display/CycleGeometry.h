#pragma once

// The cycle's geometry, computed from the bounds in one place, so that the painter draws and
// the click handler measures the same strip.

#include "platform/gfx/Rect.h"

#include <cstdint>

namespace display {

struct CycleGeometry {
    uint16_t W = 0;  // bounds width
    int32_t H = 0;   // bounds height
    int32_t F = 0;   // font height of the beat number
    int w = 1;       // pen width
    uint16_t D = 0;  // usable width
    uint16_t X0 = 0; // left edge of the count area; 0: none
    // The width a click is measured against: the count area takes its own share, computed as a
    // whole and truncated (400 x 25 gives 336, not 337), and a negative width wraps.
    uint16_t clickWidth = 0;
};

CycleGeometry ComputeCycleGeometry(const gfx::Rect& bounds, bool countArea);

} // namespace display
