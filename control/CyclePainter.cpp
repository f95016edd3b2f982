// The record's side of the cycle's frame: where the heard sound stands becomes a cycle frame
// (display/CycleFrame.h), which the painter draws.

#include "control/OrvexCtrl.h"

#include "beatmaps/CyclePosition.h"
#include "beatmaps/Truncate.h"
#include "display/CycleFrame.h"
#include "display/CycleGeometry.h"
#include "platform/framework/Colors.h"
#include "platform/gfx/Surface.h"

namespace {

using beatmaps::Truncate;
using display::CycleGeometry;

} // namespace

void COrvexCtrl::FillBackground(gfx::Surface& dc, const gfx::Rect& bounds) {
    const gfx::Brush brush(framework::TranslateColor(bckgrndColour));
    const gfx::Brush* previous = dc.SelectBrush(&brush);
    dc.FillRect(bounds, brush);
    dc.SelectBrush(previous);
}

double COrvexCtrl::HeardPassPosition(beatmaps::OrderCursor& cursor) {
    const double b = PositionFraction();
    // Never below kMinSpeedFactor for a variable sound and 1 otherwise, so never 0.
    const double factor = double(SpeedFactor());
    // A re-timed step's bytes do not tell its time: the sequencer's own step and time do.
    if (const auto heard = HeardRetimedStep(factor)) {
        cursor.DisplayOrderPos = heard->step;
        cursor.LastDrawnPos = float(b);
        return heard->grid;
    }
    return beatmaps::GridPosition(Tables(), b, factor, bSliceOrder || bSnapMainBeats, cursor);
}

void COrvexCtrl::DrawCycle(gfx::Surface& dc, const gfx::Rect& bounds, const gfx::Rect&) {
    const CycleGeometry geo = display::ComputeCycleGeometry(bounds, bTalaCount != 0);
    if (!bTalaTimer) {
        FillBackground(dc, bounds);
        return;
    }

    beatmaps::OrderCursor cursor{DisplayOrderPos, LastDrawnPos};
    const double g = HeardPassPosition(cursor);
    DisplayOrderPos = cursor.DisplayOrderPos;
    LastDrawnPos = cursor.LastDrawnPos;
    const double c = display::CycleOf(g, nLoops);
    const float cycle = float(c);

    const bool timerRunning = nRepaintTimer != 0;
    const LONG P = Truncate<LONG>(c * double(geo.D));
    // While animating, a frame whose marker has not moved to another column shows the last one.
    if (timerRunning && P == MarkerX && !bBitmapBlank)
        return;
    MarkerX = P;
    bBitmapBlank = false;

    display::CycleFrame frame;
    frame.background = framework::TranslateColor(bckgrndColour);
    frame.marker = MarkerX;
    frame.showMarker = IsPlaying() && timerRunning;
    frame.beatNumber = int64_t(Truncate<int32_t>(double(nLoopCount) * double(cycle))) + 1;
    frame.showStart = StartFraction > kMinStartFraction;
    frame.start = StartFraction;
    frame.beats = nLoopCount;
    frame.groups = BeatGroupMarks;
    display::PaintCycleFrame(dc, bounds, geo, frame);
}
