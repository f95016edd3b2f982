// The record's side of the cycle's frame: where the heard sound stands and what the record holds
// fill a cycle state, from which display/CycleFrame.h builds the frame the painter draws.

#include "control/OrvexCtrl.h"

#include "beatmaps/CyclePosition.h"
#include "display/CycleFrame.h"
#include "display/CycleGeometry.h"
#include "platform/framework/Colors.h"
#include "platform/gfx/Surface.h"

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
    const display::CycleGeometry geo = display::ComputeCycleGeometry(bounds, bTalaCount != 0);
    if (!bTalaTimer) {
        FillBackground(dc, bounds);
        return;
    }

    beatmaps::OrderCursor cursor{DisplayOrderPos, LastDrawnPos};
    display::CycleState state;
    state.pass = HeardPassPosition(cursor);
    DisplayOrderPos = cursor.DisplayOrderPos;
    LastDrawnPos = cursor.LastDrawnPos;
    state.loops = nLoops;
    state.beats = nLoopCount;
    state.playing = IsPlaying();
    state.animated = nRepaintTimer != 0;
    state.start = StartFraction;
    state.background = framework::TranslateColor(bckgrndColour);
    state.groups = BeatGroupMarks;
    state.shownMarker = MarkerX;
    state.blank = bBitmapBlank;
    const std::optional<display::CycleFrame> frame = display::BuildCycleFrame(state, geo);
    if (!frame)
        return;
    MarkerX = LONG(frame->marker);
    bBitmapBlank = false;
    display::PaintCycleFrame(dc, bounds, geo, *frame);
}
