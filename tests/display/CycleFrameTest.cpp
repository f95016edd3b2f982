// The painter over a cycle frame, given the frame as a value: what each part of the frame draws,
// pixel by pixel, on a 400 x 40 strip without the count area (usable width 398).

#include "display/CycleFrame.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

// These must equal the painter's own colours exactly, since the tests find each part of the
// picture by comparing whole pixel values.
constexpr gfx::Color kWhite = gfx::Rgb(255, 255, 255);
constexpr gfx::Color kBlack = gfx::Rgb(0, 0, 0);
constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0);
constexpr gfx::Color kGreen = gfx::Rgb(0, 160, 0);

// A pixel counts under one colour only, so whatever is drawn last at a column takes it away from
// what lies beneath.
std::vector<int> Columns(const gfx::Bitmap& b, int y, gfx::Color colour) {
    std::vector<int> xs;
    for (int x = 0; x < b.Width(); ++x)
        if (b.Pixel(x, y) == colour)
            xs.push_back(x);
    return xs;
}

gfx::Bitmap Paint(const display::CycleFrame& frame) {
    gfx::Bitmap window(400, 40);
    gfx::Surface surface(window);
    const gfx::Rect bounds{0, 0, 400, 40};
    display::PaintCycleFrame(surface, bounds, display::ComputeCycleGeometry(bounds, false), frame);
    return window;
}

TEST(CycleFrame, EachPartDrawsWhereTheFrameSays) {
    // Beats 0 and 2 start groups. Four beats need five ticks, and the fifth entry belongs to the
    // closing tick at the right edge, left at half height here.
    const std::array<short, 5> groups{1, 0, 1, 0, 0};
    struct Case {
        const char* name;
        display::CycleFrame frame;
        std::vector<int> top;    // black columns in the top row: ticks of group starts
        // Tick j ends at column j x 398 / 4 + 1, rounded down, and also covers the column before:
        // j = 1 gives 100.5, so 99 and 100.
        std::vector<int> middle; // black columns half-way down: every tick
        std::vector<int> red;    // the marker's columns in the top row
        std::vector<int> green;  // the start line's columns in the top row
    };
    display::CycleFrame plain;
    plain.background = kWhite;
    plain.beats = 4;
    plain.groups = groups;
    display::CycleFrame playing = plain;
    playing.showMarker = true;
    // Column 150 lies clear of the ticks, so the marker hides none and the black columns stay as
    // in the plain frame. It covers its own column and the next.
    playing.marker = 150;
    display::CycleFrame started = plain;
    started.showStart = true;
    // 0.5 x 398 + 1 = 200, the same columns as the tick of beat 2. The line must cover that tick,
    // so 199 and 200 leave both black lists.
    started.start = 0.5f;
    display::CycleFrame none = plain;
    // Zero beats must give no tick at all, not even the one at column 0, although the group table
    // still marks beat 0.
    none.beats = 0;
    const Case cases[] = {
        {"ticks, the group starts full height",
         plain,
         {0, 1, 199, 200},
         {0, 1, 99, 100, 199, 200, 298, 299, 398, 399},
         {},
         {}},
        {"the marker while shown",
         playing,
         {0, 1, 199, 200},
         {0, 1, 99, 100, 199, 200, 298, 299, 398, 399},
         {150, 151},
         {}},
        {"the start line", started, {0, 1}, {0, 1, 99, 100, 298, 299, 398, 399}, {}, {199, 200}},
        {"no beats: the baseline only", none, {}, {}, {}, {}},
    };
    for (const Case& k : cases) {
        const gfx::Bitmap window = Paint(k.frame);
        EXPECT_EQ(Columns(window, 0, kBlack), k.top) << k.name;
        // Row 30 lies below half height, where the short ticks begin, and above the baseline.
        EXPECT_EQ(Columns(window, 30, kBlack), k.middle) << k.name;
        EXPECT_EQ(Columns(window, 0, kRed), k.red) << k.name;
        EXPECT_EQ(Columns(window, 0, kGreen), k.green) << k.name;
        // The test is for no white rather than all black, because the marker or the start line may
        // cross the baseline.
        EXPECT_EQ(Columns(window, 39, kWhite).size(), 0u) << k.name << ": the baseline";
    }
}

TEST(CycleFrame, TheCycleOfAPassPosition) {
    struct Case {
        double pass;
        short loops;
        double cycle;
    };
    // The product wraps only above 1.0: 0.75 x 2 = 1.5 becomes 0.5, while a whole product such as
    // 1.0 x 4 gives 1.0, the cycle's end. Negative products pass unwrapped. 1e300 x 32767 is still
    // finite and whole, so 1.0; 1e308 x 32767 overflows to infinity and gives 0.0.
    const Case cases[] = {
        {0.25, 1, 0.25}, {0.25, 2, 0.5},  {0.5, 2, 1.0},       {0.75, 2, 0.5},      {1.0, 4, 1.0},
        {0.3, 0, 0.0},   {-0.5, 1, -0.5}, {1e300, 32767, 1.0}, {1e308, 32767, 0.0}, {0.5, -3, -1.5},
    };
    for (const Case& k : cases)
        EXPECT_EQ(display::CycleOf(k.pass, k.loops), k.cycle) << k.pass << " x " << k.loops;
}

// The frame built from the control's state on the same strip (usable width 398): whether it is
// drawn at all while animating, where the marker stands, and what shows.
TEST(CycleFrame, BuiltFromTheControlsState) {
    const gfx::Rect bounds{0, 0, 400, 40};
    const display::CycleGeometry geo = display::ComputeCycleGeometry(bounds, false);
    struct Case {
        const char* name;
        double pass;
        short loops;
        bool playing, animated;
        int64_t shownMarker;
        bool blank;
        float start;
        bool drawn;
        int64_t marker, beatNumber;
        bool showMarker, showStart;
    };
    // At 0.25 the marker is 0.25 x 398 = 99.5, cut to 99, and the beat number is 0.25 x 16 + 1 =
    // 5. The marker is computed even where it is not shown. In the row with no frame the remaining
    // values are fillers that are not compared.
    const Case cases[] = {
        {"animated, the marker moves", 0.25, 1, true, true, 0, false, 0.0f, true, 99, 5, true,
         false},
        {"animated, the same column: the last frame stays", 0.25, 1, true, true, 99, false, 0.0f,
         false, 0, 0, false, false},
        {"animated, the same column, nothing drawn yet", 0.25, 1, true, true, 99, true, 0.0f, true,
         99, 5, true, false},
        {"not animated: always drawn, no marker", 0.25, 1, true, false, 99, false, 0.0f, true, 99,
         5, false, false},
        {"animated, stopped: no marker", 0.25, 1, false, true, 0, false, 0.0f, true, 99, 5, false,
         false},
        {"the second cycle of a pass of two", 0.75, 2, true, true, 0, false, 0.0f, true, 199, 9,
         true, false},
        {"a start at the threshold is no start", 0.5, 1, true, true, 0, false, 0.1f, true, 199, 9,
         true, false},
        {"a start past it shows", 0.5, 1, true, true, 0, false, 0.5f, true, 199, 9, true, true},
    };
    const std::array<short, 16> groups{1, 0, 0, 0, 1};
    for (const Case& k : cases) {
        display::CycleState state;
        state.pass = k.pass;
        state.loops = k.loops;
        state.beats = 16;
        state.playing = k.playing;
        state.animated = k.animated;
        state.start = k.start;
        state.background = kGreen;
        state.groups = groups;
        state.shownMarker = k.shownMarker;
        state.blank = k.blank;
        const std::optional<display::CycleFrame> frame = display::BuildCycleFrame(state, geo);
        // A mismatch ends the test here, so an empty frame is not read below.
        ASSERT_EQ(frame.has_value(), k.drawn) << k.name;
        if (!frame)
            continue;
        EXPECT_EQ(frame->marker, k.marker) << k.name;
        EXPECT_EQ(frame->beatNumber, k.beatNumber) << k.name;
        EXPECT_EQ(frame->showMarker, k.showMarker) << k.name;
        EXPECT_EQ(frame->showStart, k.showStart) << k.name;
        // The start is passed on even when it is too small to show, as in the 0.1f row.
        EXPECT_EQ(frame->start, k.start) << k.name;
        EXPECT_EQ(frame->background, kGreen) << k.name;
        // Equal addresses mean the frame refers to the caller's table without copying it, so the
        // table must outlive the frame.
        EXPECT_EQ(frame->groups.data(), groups.data()) << k.name;
        EXPECT_EQ(frame->beats, 16) << k.name;
    }
}

} // namespace
