#pragma once

// One frame of the rhythm cycle as a value, and the painter that draws it: baseline, beat ticks
// (group boundaries full height), start line, play marker and beat number. The painter looks
// nothing up, so any frame can be drawn and checked on its own.

#include "display/CycleGeometry.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Rect.h"

#include <cstdint>
#include <span>

namespace gfx {
class Surface;
}

namespace display {

struct CycleFrame {
    gfx::Color background{};
    int64_t marker = 0;      // the marker's column
    bool showMarker = false; // playing and animated: the marker and the beat number show
    int64_t beatNumber = 1;  // in the count area, where there is one
    bool showStart = false;  // the start line, at `start` of the usable width
    float start = 0.0f;
    int beats = 0;                 // beats in one cycle; none: no ticks
    std::span<const short> groups; // non-zero where a group starts, by beat
};

// Where the cycle stands at position `pass` of a pass of `loops` cycles: the fraction of the
// cycle, in (0, 1] (a whole number of cycles stands at 1, the cycle's end); 0 for no position.
double CycleOf(double pass, short loops);

void PaintCycleFrame(gfx::Surface& dc, const gfx::Rect& bounds, const CycleGeometry& geo,
                     const CycleFrame& frame);

} // namespace display
