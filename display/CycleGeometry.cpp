// The cycle's geometry from its bounds.

#include "display/CycleGeometry.h"

#include "beatmaps/Truncate.h"

#include <cmath>

namespace display {

namespace {
// Up to this height the lines are 1 pixel wide and there is no count area.
constexpr int kThinMaxHeight = 24;
// The beat number's font is this many times the height; the count area's width follows it.
constexpr double kFontHeightPerPixel = 1.25;
constexpr int kThickPenWidth = 2;
// The count area takes the font height plus this much beside the usable width.
constexpr int kCountAreaReserve = 34;
// Gap between the end of the usable width and the count area's left edge.
constexpr int kCountAreaGap = 16;
// A click measures the count area as the exact font height plus this much.
constexpr double kClickCountAreaExtra = 32.0;
} // namespace

CycleGeometry ComputeCycleGeometry(const gfx::Rect& bounds, bool countArea) {
    CycleGeometry g;
    g.W = uint16_t(int64_t(bounds.right) - bounds.left);
    g.H = int32_t(int64_t(bounds.bottom) - bounds.top);
    g.F = beatmaps::Truncate<int32_t>(kFontHeightPerPixel * double(g.H));
    g.clickWidth = g.W;
    if (g.H <= kThinMaxHeight) {
        g.D = uint16_t(g.W - 1);
    } else if (!countArea) {
        g.w = kThickPenWidth;
        g.D = uint16_t(g.W - kThickPenWidth);
    } else {
        g.w = kThickPenWidth;
        g.D = uint16_t(int64_t(g.W) - kCountAreaReserve - g.F);
        g.X0 = uint16_t(g.D + kCountAreaGap);
        const double limit =
            double(g.W) - (kFontHeightPerPixel * double(g.H) + kClickCountAreaExtra);
        g.clickWidth = uint16_t(int64_t(std::trunc(limit)));
    }
    return g;
}

} // namespace display
