// The rhythm cycle as one frame: baseline, beat ticks, start line, play marker and beat number.

#include "control/OrvexCtrl.h"

#include "beatmaps/CyclePosition.h"
#include "beatmaps/Truncate.h"
#include "display/CycleGeometry.h"
#include "platform/framework/Colors.h"
#include "platform/gfx/Surface.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

using beatmaps::Truncate;
using display::CycleGeometry;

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

void COrvexCtrl::FillBackground(gfx::Surface& dc, const gfx::Rect& bounds) {
    const gfx::Brush brush(framework::TranslateColor(bckgrndColour));
    const gfx::Brush* previous = dc.SelectBrush(&brush);
    dc.FillRect(bounds, brush);
    dc.SelectBrush(previous);
}

double COrvexCtrl::SoundFraction() {
    const int64_t pos = int64_t(BASS_ChannelGetPosition(m_channel));
    if (nSourceBytes <= 0 || pos <= 0)
        return 0.0;
    // Rounded once to a float like every position fraction, so that an unchanged position
    // compares equal with LastDrawnPos at the next frame.
    return double(float(double(pos) / double(nSourceBytes)));
}

double COrvexCtrl::HeardPassPosition(beatmaps::OrderCursor& cursor) {
    const double b = SoundFraction();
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
    double c = g * double(nLoops);
    if (!std::isfinite(c))
        c = 0.0;
    // Subtracting 1 while c > 1 leaves the fraction, or 1 for a whole number (1.0 stays 1.0);
    // fmod gives it exactly, without a loop as long as c is large.
    if (c > 1.0) {
        c = std::fmod(c, 1.0);
        if (c == 0.0)
            c = 1.0;
    }
    const float cycle = float(c);

    const bool timerRunning = nRepaintTimer != 0;
    const LONG P = Truncate<LONG>(c * double(geo.D));
    // While animating, a frame whose marker has not moved to another column shows the last one.
    if (timerRunning && P == MarkerX && !bBitmapBlank)
        return;
    MarkerX = P;
    bBitmapBlank = false;

    const gfx::Color background = framework::TranslateColor(bckgrndColour);
    FillBackground(dc, bounds);

    const bool playing = BASS_ChannelIsActive(m_channel) == BASS_ACTIVE_PLAYING;
    if (geo.X0 != 0 && playing && timerRunning) {
        const int64_t n = int64_t(Truncate<int32_t>(double(nLoopCount) * double(cycle))) + 1;
        std::array<char, 24> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), n);
        const gfx::Font font(kNumberFace, geo.F, gfx::kFontWeightRegular);
        const gfx::Font* previousFont = dc.SelectFont(&font);
        const gfx::Color previousBk = dc.SetBkColor(background);
        const int64_t x = n < 10 ? int64_t(geo.X0) + geo.F / 2 : int64_t(geo.X0);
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
    if (nLoopCount > 0) {
        for (int j = 0; j <= nLoopCount; ++j) {
            const int64_t x = int64_t(j) * geo.D / nLoopCount + offset;
            // Beats past the table have no group entry and draw as ordinary beats.
            const bool boundary = j < kBeatGroupEntries && BeatGroupMarks[j] != 0;
            DrawLine(dc, x, boundary ? 0 : geo.H / 2, x, bottom);
        }
    }

    if (StartFraction > kMinStartFraction) {
        const int64_t x = Truncate<int64_t>(double(geo.D) * double(StartFraction) + double(offset));
        dc.SelectPen(&green);
        DrawLine(dc, x, 0, x, bottom);
    }

    if (playing && timerRunning) {
        dc.SelectPen(&red);
        DrawLine(dc, int64_t(MarkerX) + offset, 0, int64_t(MarkerX) + offset, bottom);
    }

    dc.SelectPen(previousPen);
}
