/*
 * Draws lines with Polyline, MoveTo and LineTo and checks exactly which pixels they cover. Two
 * tables pair end points and pen width with a text picture, the first for lines within the bitmap
 * and the second for lines crossing or missing it. A sweep over many slopes then compares a small
 * window with the same part of a large bitmap, which tests clipping without hand-drawn pictures.
 * The last test covers the current position, which LineTo moves and Polyline leaves alone.
 */
#include "platform/gfx/Surface.h"
#include "tests/platform/gfx/Picture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace {

using gfx::Point;
using gfxtest::Picture;
using gfxtest::Rows;

constexpr gfx::Color kInk = gfx::Rgb(200, 0, 0);

// The pen width decides the end rule: width 1 leaves out the end point, width 2 draws both ends.
// For the shallow line from (0, 0) to (6, 2), y is x / 3 rounded to nearest, so columns 0-1 fall
// on row 0, columns 2-4 on row 1 and column 5 on row 2, while (6, 2) is left out.
struct LineCase {
    const char* name;
    int width;
    Point from;
    Point to;
    std::vector<std::string> expected; // the whole bitmap
};

// 8 x 6 bitmaps: where each line lands, pixel for pixel.
const LineCase kLineCases[] = {
    {"horizontal, end point left out",
     1,
     {1, 2},
     {5, 2},
     {"........", "........", ".####...", "........", "........", "........"}},
    {"horizontal backwards, end point left out",
     1,
     {5, 2},
     {1, 2},
     {"........", "........", "..####..", "........", "........", "........"}},
    {"vertical, end point left out",
     1,
     {3, 0},
     {3, 4},
     {"...#....", "...#....", "...#....", "...#....", "........", "........"}},
    {"vertical upwards, end point left out",
     1,
     {3, 4},
     {3, 0},
     {"........", "...#....", "...#....", "...#....", "...#....", "........"}},
    {"diagonal, end point left out",
     1,
     {1, 1},
     {4, 4},
     {"........", ".#......", "..#.....", "...#....", "........", "........"}},
    {"anti-diagonal, end point left out",
     1,
     {5, 0},
     {2, 3},
     {".....#..", "....#...", "...#....", "........", "........", "........"}},
    {"shallow slope, nearest pixels",
     1,
     {0, 0},
     {6, 2},
     {"##......", "..###...", ".....#..", "........", "........", "........"}},
    {"steep slope, nearest pixels",
     1,
     {0, 0},
     {2, 6},
     {"#.......", "#.......", ".#......", ".#......", ".#......", "..#....."}},
    {"a point with a 1-pixel pen draws nothing",
     1,
     {2, 2},
     {2, 2},
     {"........", "........", "........", "........", "........", "........"}},
    {"width 2 vertical: second column on the left, both ends drawn",
     2,
     {3, 1},
     {3, 4},
     {"........", "..##....", "..##....", "..##....", "..##....", "........"}},
    {"width 2 horizontal: second row above, both ends drawn",
     2,
     {1, 3},
     {5, 3},
     {"........", "........", ".#####..", ".#####..", "........", "........"}},
    {"width 2 diagonal widens across its rows",
     2,
     {1, 1},
     {3, 3},
     {".#......", ".##.....", "..##....", "...#....", "........", "........"}},
    {"width 2 steep widens to the left; the tie at row 2 goes away from the start",
     2,
     {4, 0},
     {5, 4},
     {"...##...", "...##...", "....##..", "....##..", "....##..", "........"}},
    {"width 2 point",
     2,
     {2, 2},
     {2, 2},
     {"........", "..#.....", "..#.....", "........", "........", "........"}},
};

// The steep width 2 case shows the tie rule: from (4, 0) to (5, 4), x at row 2 is 4.5 and becomes
// 5, so that row covers columns 4 and 5. The second pixel goes to the left of steep lines and
// above shallow or diagonal ones.
TEST(Line, DrawsTheNearestPixelsWithTheEndPointRuleOfItsPen) {
    for (const LineCase& c : kLineCases) {
        gfx::Bitmap bitmap(8, 6);
        gfx::Surface surface(bitmap);
        const gfx::Pen pen(gfx::PenStyle::Solid, c.width, kInk);
        surface.SelectPen(&pen);
        const std::array<Point, 2> points{c.from, c.to};
        surface.Polyline(points);
        EXPECT_EQ(Picture(bitmap, kInk), Rows(c.expected)) << c.name;
    }
}

// 6 x 4 bitmaps: lines that reach past the edges draw exactly their part inside.
const LineCase kClipCases[] = {
    {"horizontal across both side edges",
     1,
     {-3, 1},
     {10, 1},
     {"......", "######", "......", "......"}},
    {"vertical across top and bottom",
     1,
     {2, -5},
     {2, 100},
     {"..#...", "..#...", "..#...", "..#..."}},
    {"diagonal entering at the top-left corner",
     1,
     {-2, -2},
     {3, 3},
     {"#.....", ".#....", "..#...", "......"}},
    {"diagonal leaving at the bottom-right corner",
     1,
     {3, 0},
     {9, 6},
     {"...#..", "....#.", ".....#", "......"}},
    {"width 2 at column 0 loses its left column",
     2,
     {0, 0},
     {0, 3},
     {"#.....", "#.....", "#.....", "#....."}},
    {"width 2 at column 6 keeps its left column",
     2,
     {6, 0},
     {6, 3},
     {".....#", ".....#", ".....#", ".....#"}},
    {"width 2 at row 0 loses its upper row",
     2,
     {0, 0},
     {5, 0},
     {"######", "......", "......", "......"}},
    {"width 2 at row 4 keeps its upper row",
     2,
     {-1, 4},
     {9, 4},
     {"......", "......", "......", "######"}},
    {"wholly outside", 1, {-5, -5}, {-1, -1}, {"......", "......", "......", "......"}},
    {"wholly below", 2, {0, 6}, {5, 9}, {"......", "......", "......", "......"}},
    {"whole int range, horizontal",
     1,
     {INT_MIN, 2},
     {INT_MAX, 2},
     {"......", "......", "######", "......"}},
    {"whole int range, diagonal",
     1,
     {INT_MIN, INT_MIN},
     {INT_MAX, INT_MAX},
     {"#.....", ".#....", "..#...", "...#.."}},
};

// Clipping has to consider the pixels of the pen and not just the ideal line: at x = 6 the line is
// outside the 6-pixel bitmap, yet a width 2 pen still covers column 5. In the int range cases the
// distance between the ends is 4294967295, too large for an int, and the diagonal must still pass
// through (0, 0) to (3, 3).
TEST(Line, IsClippedAtEveryEdgeWithTheSamePixelsInside) {
    for (const LineCase& c : kClipCases) {
        gfx::Bitmap bitmap(6, 4);
        gfx::Surface surface(bitmap);
        const gfx::Pen pen(gfx::PenStyle::Solid, c.width, kInk);
        surface.SelectPen(&pen);
        const std::array<Point, 2> points{c.from, c.to};
        surface.Polyline(points);
        EXPECT_EQ(Picture(bitmap, kInk), Rows(c.expected)) << c.name;
    }
}

// Clipping must not move a single pixel: every line drawn into a small window onto a large bitmap
// shows exactly that part of the large picture, whatever its slope and direction.
TEST(Line, ClippingLeavesThePixelsInsideWhereTheUnclippedLineHasThem) {
    // The window shows columns and rows 14 to 33 of the large bitmap.
    const int big = 48;
    const int offset = 14;
    const int small = 20;
    for (int width = 1; width <= 2; ++width) {
        const gfx::Pen pen(gfx::PenStyle::Solid, width, kInk);
        // The steps give 160 lines per pen width. The remainders scatter the y values while
        // keeping them within 0 to 47: a = 10 and b = 3 give a line from (10, 22) to (3, 14). Both
        // ends thus lie inside the large bitmap, and a pen pixel lost at its border is far from
        // the window.
        for (int a = 0; a < big; a += 5) {
            for (int b = 0; b < big; b += 3) {
                const Point from{a, (a * 7) % big};
                const Point to{b, big - 1 - (b * 11) % big};
                gfx::Bitmap whole(big, big);
                gfx::Surface wholeSurface(whole);
                wholeSurface.SelectPen(&pen);
                wholeSurface.MoveTo(from.x, from.y);
                wholeSurface.LineTo(to.x, to.y);
                gfx::Bitmap window(small, small);
                gfx::Surface windowSurface(window);
                windowSurface.SelectPen(&pen);
                // The same line in window coordinates. Ends can be as low as -14 or lie beyond 19,
                // so many lines need clipping here that the large bitmap draws whole.
                windowSurface.MoveTo(from.x - offset, from.y - offset);
                windowSurface.LineTo(to.x - offset, to.y - offset);
                for (int y = 0; y < small; ++y) {
                    for (int x = 0; x < small; ++x) {
                        ASSERT_EQ(window.Pixel(x, y), whole.Pixel(x + offset, y + offset))
                            << "width " << width << " from (" << from.x << ", " << from.y
                            << ") to (" << to.x << ", " << to.y << ") at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(Line, LineToDrawsFromTheCurrentPositionAndMovesIt) {
    gfx::Bitmap viaLineTo(8, 6);
    gfx::Surface surface(viaLineTo);
    const gfx::Pen pen(gfx::PenStyle::Solid, 1, kInk);
    surface.SelectPen(&pen);
    // MoveTo returns the position it replaces, which is how this test reads the current position.
    // A fresh surface starts at (0, 0).
    EXPECT_EQ(surface.MoveTo(1, 1), (Point{0, 0}));
    // This draws columns 1 to 5 and leaves out (6, 1), which the next call draws as its starting
    // pixel.
    surface.LineTo(6, 1);
    surface.LineTo(6, 5);
    EXPECT_EQ(surface.MoveTo(0, 0), (Point{6, 5}));
    // Joined segments: the shared corner is drawn once, the last point not at all.
    EXPECT_EQ(Picture(viaLineTo, kInk),
              Rows({"........", ".######.", "......#.", "......#.", "......#.", "........"}));

    gfx::Bitmap viaPolyline(8, 6);
    // The pen stays selected when the bitmap changes, so both pictures are drawn with the same
    // pen. The position is (0, 0) at this point, and the last check relies on that.
    surface.SelectBitmap(&viaPolyline);
    const std::array<Point, 3> points{Point{1, 1}, Point{6, 1}, Point{6, 5}};
    surface.Polyline(points);
    EXPECT_EQ(Picture(viaPolyline, kInk), Picture(viaLineTo, kInk));
    EXPECT_EQ(surface.MoveTo(0, 0), (Point{0, 0})) << "Polyline leaves the position alone";
}

} // namespace
