// The painter over a cycle frame.

#include "display/CycleFrame.h"

#include "beatmaps/Truncate.h"
#include "platform/gfx/Surface.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace display {
namespace {

using beatmaps::Truncate;

// The number's cell starts above the top edge so that the digits sit high in the strip.
constexpr int kNumberTop = -3;
constexpr char kNumberFace[] = "Arial";

constexpr gfx::Color kTickColour = gfx::Rgb(0, 0, 0);
constexpr gfx::Color kMarkerColour = gfx::Rgb(255, 0, 0);
constexpr gfx::Color kStartColour = gfx::Rgb(0, 160, 0);

// A drawing coordinate from a wider computation; far-off values stay far off the bitmap.
int Coordinate(int64_t value) {
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(value);
}

void DrawLine(gfx::Surface& dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const std::array<gfx::Point, 2> points{gfx::Point{Coordinate(x0), Coordinate(y0)},
                                           gfx::Point{Coordinate(x1), Coordinate(y1)}};
    dc.Polyline(points);
}

} // namespace

void PaintCycleFrame(gfx::Surface& dc, const gfx::Rect& bounds, const CycleGeometry& geo,
                     const CycleFrame& frame) {
    {
        const gfx::Brush brush(frame.background);
        const gfx::Brush* previous = dc.SelectBrush(&brush);
        dc.FillRect(bounds, brush);
        dc.SelectBrush(previous);
    }

    if (geo.X0 != 0 && frame.showMarker) {
        std::array<char, 24> digits{};
        const auto written =
            std::to_chars(digits.data(), digits.data() + digits.size(), frame.beatNumber);
        const gfx::Font font(kNumberFace, geo.F, gfx::kFontWeightRegular);
        const gfx::Font* previousFont = dc.SelectFont(&font);
        const gfx::Color previousBk = dc.SetBkColor(frame.background);
        const int64_t x = frame.beatNumber < 10 ? int64_t(geo.X0) + geo.F / 2 : int64_t(geo.X0);
        dc.TextOut(Coordinate(x), kNumberTop,
                   std::string_view(digits.data(), size_t(written.ptr - digits.data())));
        dc.SetBkColor(previousBk);
        dc.SelectFont(previousFont);
    }

    const gfx::Pen black(gfx::PenStyle::Solid, geo.w, kTickColour);
    const gfx::Pen red(gfx::PenStyle::Solid, geo.w, kMarkerColour);
    const gfx::Pen green(gfx::PenStyle::Solid, geo.w, kStartColour);
    const gfx::Pen* previousPen = dc.SelectPen(&black);

    const int64_t bottom = int64_t(geo.H) - 1;
    const int64_t offset = geo.w - 1;
    DrawLine(dc, 0, bottom, int64_t(geo.D) + 1, bottom);

    // Without beats per cycle there are no tick positions; the frame keeps its baseline.
    if (frame.beats > 0) {
        for (int j = 0; j <= frame.beats; ++j) {
            const int64_t x = int64_t(j) * geo.D / frame.beats + offset;
            // Beats past the table have no group entry and draw as ordinary beats.
            const bool boundary = size_t(j) < frame.groups.size() && frame.groups[size_t(j)] != 0;
            DrawLine(dc, x, boundary ? 0 : geo.H / 2, x, bottom);
        }
    }

    if (frame.showStart) {
        const int64_t x = Truncate<int64_t>(double(geo.D) * double(frame.start) + double(offset));
        dc.SelectPen(&green);
        DrawLine(dc, x, 0, x, bottom);
    }

    if (frame.showMarker) {
        dc.SelectPen(&red);
        DrawLine(dc, frame.marker + offset, 0, frame.marker + offset, bottom);
    }

    dc.SelectPen(previousPen);
}

} // namespace display
