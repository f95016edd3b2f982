// A left click on the cycle chooses the start position within it.

#include "control/OrvexCtrl.h"
#include "display/CycleGeometry.h"

#include <cmath>

namespace {
constexpr double kCountAreaExtra = 32.0;
} // namespace

void COrvexCtrl::OnLButtonDown(uint32_t nFlags, gfx::Point point) {
    const gfx::Rect client = GetClientRect();
    const uint16_t W = uint16_t(int64_t(client.right) - client.left);
    const int64_t H = int64_t(client.bottom) - client.top;
    uint16_t L = W;
    if (H > display::kThinMaxHeight && bTalaCount) {
        // The whole expression is truncated: 400 x 25 gives 336, not 337. A negative limit
        // wraps to a large one, as a 16-bit value does.
        const double limit =
            double(W) - (display::kFontHeightPerPixel * double(H) + kCountAreaExtra);
        L = uint16_t(int64_t(std::trunc(limit)));
    }
    // With a limit of 0 there is no cycle to click on (and a click left of the window would
    // divide by it).
    if (L != 0 && point.x < int(L)) {
        StartFraction = float(double(point.x) / double(L));
        InvalidateControl();
    }
    ControlBase::OnLButtonDown(nFlags, point);
}
