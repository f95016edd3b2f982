// The cycle's frame from the control's state: where the marker stands, the beat number, and
// whether the frame is drawn at all.

#include "display/CycleFrame.h"

#include "beatmaps/CyclePosition.h"
#include "beatmaps/SliceSteps.h"
#include "beatmaps/Truncate.h"

namespace display {

using beatmaps::Truncate;

double CycleOf(double pass, short loops) {
    return beatmaps::CycleFraction(pass * double(loops));
}

std::optional<CycleFrame> BuildCycleFrame(const CycleState& state, const CycleGeometry& geo) {
    const double c = CycleOf(state.pass, state.loops);
    const int64_t marker = Truncate<int32_t>(c * double(geo.D));
    if (state.animated && marker == state.shownMarker && !state.blank)
        return std::nullopt;

    CycleFrame frame;
    frame.background = state.background;
    frame.marker = marker;
    frame.showMarker = state.playing && state.animated;
    // The beat is counted from the cycle as it is kept, a float.
    frame.beatNumber = int64_t(Truncate<int32_t>(double(state.beats) * double(float(c)))) + 1;
    frame.showStart = state.start > beatmaps::kMinStartFraction;
    frame.start = state.start;
    frame.beats = state.beats;
    frame.groups = state.groups;
    return frame;
}

} // namespace display
