/*
 * Checks pixel copies between surfaces by comparing each target pixel with one worked out
 * independently. Staircase paints bitmaps whose pixels encode their own coordinates, so a
 * misplaced copy shows up as a wrong colour, and kUntouched marks target pixels that the copy must
 * leave alone. One test runs a table of clipped rectangles, another copies a surface onto itself,
 * and a third expects failure when a side has no bitmap. The last follows a frame from an
 * off-screen bitmap to a window through two paints.
 */
#include "platform/gfx/Surface.h"
#include "tests/platform/gfx/Picture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Its blue of 3 differs from the tag 9 used in the table test, so a pixel left alone can't be
// mistaken for a copied one.
constexpr gfx::Color kUntouched = gfx::Rgb(1, 2, 3);

// Every pixel says where it came from: red = x, green = y, blue = which bitmap.
gfx::Bitmap Staircase(int width, int height, uint8_t tag) {
    // Coordinates are cut to a byte, so pixels stay distinct up to 256 in each direction; the
    // bitmaps here are 7 x 5 and 6 x 5.
    gfx::Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.Row(y)[x] = gfx::Rgb(uint8_t(x), uint8_t(y), tag);
        }
    }
    return bitmap;
}

struct BlitCase {
    const char* name;
    int x, y, width, height, sourceX, sourceY;
};

// The source is 7 x 5 and the target 10 x 6. A negative source offset moves the first usable pixel
// inwards: with offsets -2 and -3 and a size of 4 x 4, only target columns 2 and 3 of row 3
// change, taking source pixels (0, 0) and (1, 0).
const BlitCase kBlitCases[] = {
    {"inside both", 4, 3, 3, 2, 2, 1},
    {"whole source to the origin", 0, 0, 7, 5, 0, 0},
    {"past the target's left and top", -2, -1, 5, 4, 0, 0},
    {"past the target's right and bottom", 8, 4, 10, 10, 0, 0},
    {"source offset negative", 0, 0, 4, 4, -2, -3},
    {"past the source's right and bottom", 1, 1, 9, 9, 4, 2},
    {"negative size copies nothing", 2, 2, -3, 3, 0, 0},
    {"wholly outside the target", 10, 0, 3, 3, 0, 0},
    {"offsets at the ends of the int range", INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0},
};

TEST(BitBlt, CopiesExactlyThePixelsInsideBothBitmapsUnchanged) {
    const gfx::Bitmap sourcePixels = Staircase(7, 5, 9);
    for (const BlitCase& c : kBlitCases) {
        // The surface gets its own copy, so the expected values come from pixels the call can't
        // reach.
        gfx::Bitmap sourceBitmap = sourcePixels;
        gfx::Bitmap targetBitmap(10, 6);
        gfxtest::Fill(targetBitmap, kUntouched);
        gfx::Surface source(sourceBitmap);
        gfx::Surface target(targetBitmap);
        ASSERT_TRUE(target.BitBlt(c.x, c.y, c.width, c.height, source, c.sourceX, c.sourceY,
                                  gfx::RasterOp::SourceCopy))
            << c.name;
        for (int y = 0; y < targetBitmap.Height(); ++y) {
            for (int x = 0; x < targetBitmap.Width(); ++x) {
                // 64 bits are needed for the last case: 0 - INT_MIN is 2147483648, which overflows
                // an int. It also exceeds the width INT_MAX, so nothing counts as copied.
                const int64_t dx = int64_t(x) - c.x;
                const int64_t dy = int64_t(y) - c.y;
                const int64_t sx = c.sourceX + dx;
                const int64_t sy = c.sourceY + dy;
                const bool copied = dx >= 0 && dy >= 0 && dx < c.width && dy < c.height &&
                                    sx >= 0 && sy >= 0 && sx < 7 && sy < 5;
                const gfx::Color expected =
                    copied ? sourcePixels.Pixel(int(sx), int(sy)) : kUntouched;
                ASSERT_EQ(targetBitmap.Pixel(x, y), expected)
                    << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapReadsTheOriginalPixels) {
    // The block moves down-right, up-left, right, down and up, so no single fixed copying order
    // gets them all right. For the shift to (2, 0), a left-to-right copy overwrites (2, 0) before
    // reading it for (4, 0). The 4 x 3 block stays inside 6 x 5 in each case, so clipping plays no
    // part.
    const struct {
        int x, y, sourceX, sourceY;
    } shifts[] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 2}};
    for (const auto& shift : shifts) {
        gfx::Bitmap bitmap = Staircase(6, 5, 0);
        const gfx::Bitmap original = bitmap;
        gfx::Surface surface(bitmap);
        surface.BitBlt(shift.x, shift.y, 4, 3, surface, shift.sourceX, shift.sourceY);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                ASSERT_EQ(bitmap.Pixel(shift.x + x, shift.y + y),
                          original.Pixel(shift.sourceX + x, shift.sourceY + y))
                    << "shift to (" << shift.x << ", " << shift.y << ") at " << x << ", " << y;
            }
        }
    }
}

TEST(BitBlt, FailsWithoutABitmapOnEitherSide) {
    gfx::Bitmap bitmap(2, 2);
    gfx::Surface window(bitmap);
    gfx::Surface empty;
    EXPECT_FALSE(window.BitBlt(0, 0, 2, 2, empty, 0, 0));
    EXPECT_FALSE(empty.BitBlt(0, 0, 2, 2, window, 0, 0));
}

// The paint the display makes: draw off-screen into a persistent bitmap, copy it to the window at
// the bounds' origin, put the previous selection back; the bitmap keeps its pixels for next time.
TEST(BitBlt, OffscreenPaintReachesTheWindowAndTheBitmapKeepsItsPixels) {
    gfx::Bitmap windowPixels(12, 8);
    gfxtest::Fill(windowPixels, kUntouched);
    gfx::Surface window(windowPixels);
    // The bounds are 8 x 4. The red square at off-screen columns 3-4 and rows 1-2 therefore lands
    // on window columns 5-6 and rows 2-3.
    const gfx::Rect bounds{2, 1, 10, 5};
    // Declared outside the loop so that it outlives the memory surface, which is created anew for
    // each paint.
    gfx::Bitmap offscreen = gfx::CreateCompatibleBitmap(window, bounds.Width(), bounds.Height());
    for (int paint = 0; paint < 2; ++paint) {
        gfx::Surface memory = gfx::Surface::CreateCompatible(window);
        gfx::Bitmap* previous = memory.SelectBitmap(&offscreen);
        if (paint == 0) {
            memory.FillRect({0, 0, 8, 4}, gfx::Brush(gfx::Rgb(0, 0, 255)));
            memory.FillRect({3, 1, 5, 3}, gfx::Brush(gfx::Rgb(255, 0, 0)));
        } // the second paint draws nothing: the previous frame is shown again
        window.BitBlt(bounds.left, bounds.top, bounds.Width(), bounds.Height(), memory, 0, 0);
        memory.SelectBitmap(previous);
        // The ink is kUntouched here, so '#' marks the window pixels outside the bounds and '.'
        // the copied frame.
        EXPECT_EQ(gfxtest::Picture(windowPixels, kUntouched),
                  gfxtest::Rows({"############", "##........##", "##........##", "##........##",
                                 "##........##", "############", "############", "############"}));
        EXPECT_EQ(gfxtest::Picture(windowPixels, gfx::Rgb(255, 0, 0)),
                  gfxtest::Rows({"............", "............", ".....##.....", ".....##.....",
                                 "............", "............", "............", "............"}))
            << "paint " << paint;
    }
}

} // namespace
