#include "platform/gfx/detail/LineRaster.h"

#include <algorithm>
#include <cstdint>

namespace gfx::detail {

namespace {

// 2 * t * |minor extent| reaches 2^65 for lines across the whole int range.
__extension__ using Wide = __int128;

int64_t Sign(int64_t v) {
    return (v > 0) - (v < 0);
}
int64_t Abs(int64_t v) {
    return v < 0 ? -v : v;
}

} // namespace

void RasterizeLine(Bitmap& bitmap, Point from, Point to, int width, Color color) {
    width = std::max(width, 1);
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    // One pixel per step along the longer axis; a point counts as horizontal.
    const bool xMajor = Abs(dx) >= Abs(dy);
    const int64_t steps = xMajor ? Abs(dx) : Abs(dy);
    const int64_t majorStep = Sign(xMajor ? dx : dy) != 0 ? Sign(xMajor ? dx : dy) : 1;
    const int64_t minorExtent = Abs(xMajor ? dy : dx);
    const int64_t minorSign = Sign(xMajor ? dy : dx);
    const int64_t major0 = xMajor ? from.x : from.y;
    const int64_t minor0 = xMajor ? from.y : from.x;
    const int64_t majorSize = xMajor ? bitmap.Width() : bitmap.Height();
    const int64_t minorSize = xMajor ? bitmap.Height() : bitmap.Width();
    // A 1-pixel pen leaves out the end point; a wider one covers it.
    const int64_t lastStep = width == 1 ? steps - 1 : steps;
    const int64_t across0 = -(width / 2);
    const int64_t across1 = width - 1 - width / 2;

    // Only the steps whose major coordinate lies inside the bitmap.
    int64_t first = 0;
    int64_t last = lastStep;
    if (majorStep > 0) {
        first = std::max(first, -major0);
        last = std::min(last, majorSize - 1 - major0);
    } else {
        first = std::max(first, major0 - (majorSize - 1));
        last = std::min(last, major0);
    }
    if (first > last) {
        return;
    }
    // The nearest pixel to the ideal line at step t is minor0 + floor((2 t e + n) / 2n) across it
    // (e the minor extent, n the steps; a tie goes away from the start point). Divide once for
    // the first step inside, then carry the remainder step by step.
    const int64_t denominator = 2 * std::max<int64_t>(steps, 1);
    const Wide numerator = Wide(2) * first * minorExtent + steps;
    int64_t offset = int64_t(numerator / denominator);
    int64_t remainder = int64_t(numerator % denominator);
    for (int64_t t = first; t <= last; ++t) {
        const int64_t major = major0 + majorStep * t;
        const int64_t minor = minor0 + minorSign * offset;
        const int64_t minorBegin = std::max<int64_t>(minor + across0, 0);
        const int64_t minorEnd = std::min<int64_t>(minor + across1, minorSize - 1);
        for (int64_t m = minorBegin; m <= minorEnd; ++m) {
            if (xMajor) {
                bitmap.Row(int(m))[major] = color;
            } else {
                bitmap.Row(int(major))[m] = color;
            }
        }
        remainder += 2 * minorExtent; // below 2 denominator, since e <= n
        if (remainder >= denominator) {
            remainder -= denominator;
            ++offset;
        }
    }
}

} // namespace gfx::detail
