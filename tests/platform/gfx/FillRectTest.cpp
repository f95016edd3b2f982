/*
 * Fills rectangles on a 6 x 4 bitmap and compares the resulting picture with one drawn in text.
 * The table covers excluded edges, empty and inverted rectangles, and clipping on each side. A
 * second test shows that the brush passed to FillRect is used without replacing the selected one.
 */
#include "platform/gfx/Surface.h"
#include "tests/platform/gfx/Picture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using gfx::Rect;
using gfxtest::Picture;
using gfxtest::Rows;

constexpr gfx::Color kInk = gfx::Rgb(10, 20, 30);

struct FillCase {
    const char* name;
    Rect rect;
    std::vector<std::string> expected; // 6 x 4
};

// Right and bottom are exclusive: {1, 1, 4, 3} fills columns 1 to 3 of rows 1 and 2. In the last
// case right minus left is 4294967295, which doesn't fit an int.
const FillCase kFillCases[] = {
    {"right and bottom edges excluded", {1, 1, 4, 3}, {"......", ".###..", ".###..", "......"}},
    {"one pixel", {2, 1, 3, 2}, {"......", "..#...", "......", "......"}},
    {"zero width", {2, 1, 2, 4}, {"......", "......", "......", "......"}},
    {"zero height", {0, 2, 6, 2}, {"......", "......", "......", "......"}},
    {"inverted", {4, 3, 1, 1}, {"......", "......", "......", "......"}},
    {"clipped at left and top", {-3, -2, 2, 2}, {"##....", "##....", "......", "......"}},
    {"clipped at right and bottom", {4, 2, 100, 100}, {"......", "......", "....##", "....##"}},
    {"outside to the right", {6, 0, 9, 4}, {"......", "......", "......", "......"}},
    {"outside above", {0, -5, 6, 0}, {"......", "......", "......", "......"}},
    {"whole int range",
     {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
     {"######", "######", "######", "######"}},
};

TEST(FillRect, FillsTheRectangleWithoutItsRightAndBottomEdgesClippedToTheBitmap) {
    for (const FillCase& c : kFillCases) {
        gfx::Bitmap bitmap(6, 4);
        gfx::Surface surface(bitmap);
        surface.FillRect(c.rect, gfx::Brush(kInk));
        EXPECT_EQ(Picture(bitmap, kInk), Rows(c.expected)) << c.name;
    }
}

TEST(FillRect, UsesTheGivenBrushAndLeavesTheSelectionAlone) {
    gfx::Bitmap bitmap(3, 1);
    gfx::Surface surface(bitmap);
    const gfx::Brush selected(gfx::Rgb(1, 2, 3));
    surface.SelectBrush(&selected);
    surface.FillRect({0, 0, 3, 1}, gfx::Brush(kInk));
    EXPECT_EQ(Picture(bitmap, kInk), "###\n");
    // Compares addresses, so an equal brush put in its place would fail too.
    EXPECT_EQ(&surface.SelectedBrush(), &selected);
}

} // namespace
