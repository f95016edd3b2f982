#pragma once

// One frame of the rhythm cycle as a value, built from the control's state as a value, and the
// painter that draws it: baseline, beat ticks (group boundaries full height), start line, play
// marker and beat number. Neither looks anything up, so any frame can be built, drawn and
// checked on its own.

#include "display/CycleGeometry.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Rect.h"

#include <cstdint>
#include <optional>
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

// What the control knows of its cycle at one draw, as plain values: a frame is built from this.
struct CycleState {
    double pass = 0.0;     // where the heard sound stands in its pass (the grid's time axis)
    short loops = 1;       // cycles in one pass
    short beats = 0;       // beats in one cycle
    bool playing = false;  // the sound plays
    bool animated = false; // the repaint timer runs
    float start = 0.0f;    // the start point chosen, a fraction of the pass
    gfx::Color background{};
    std::span<const short> groups; // non-zero where a group starts, by beat
    int64_t shownMarker = 0;       // the marker's column in the frame drawn last
    bool blank = false;            // no frame drawn yet where this one goes
};

// Where the cycle stands at position `pass` of a pass of `loops` cycles: the fraction of the
// cycle, in (0, 1] (a whole number of cycles stands at 1, the cycle's end); 0 for no position.
double CycleOf(double pass, short loops);

// The frame to paint for `state` on `geo`; none while animating if the marker would stay on the
// column of the frame drawn last (that frame still shows), unless none is drawn yet.
std::optional<CycleFrame> BuildCycleFrame(const CycleState& state, const CycleGeometry& geo);

void PaintCycleFrame(gfx::Surface& dc, const gfx::Rect& bounds, const CycleGeometry& geo,
                     const CycleFrame& frame);

} // namespace display
