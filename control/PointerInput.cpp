// A left click on the cycle chooses the start position within it.

#include "control/OrvexCtrl.h"
#include "display/CycleGeometry.h"

void COrvexCtrl::OnLButtonDown(uint32_t nFlags, gfx::Point point) {
    const uint16_t L = display::ComputeCycleGeometry(GetClientRect(), bTalaCount != 0).clickWidth;
    // With a limit of 0 there is no cycle to click on (and a click left of the window would
    // divide by it).
    if (L != 0 && point.x < int(L)) {
        StartFraction = float(double(point.x) / double(L));
        InvalidateControl();
    }
    ControlBase::OnLButtonDown(nFlags, point);
}
