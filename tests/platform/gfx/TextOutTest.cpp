/*
 * Draws text on bitmaps and checks properties of the pixels instead of comparing with stored
 * images. The table test goes through each pixel: outside the text cell it must be untouched, and
 * inside it must be a blend of black and the background. Other tests cover the text colour and
 * repeated drawing, including from several threads at once. The last separates calls that draw
 * nothing yet succeed from the failure without a bitmap.
 */
#include "platform/gfx/Surface.h"
#include "tests/platform/gfx/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

namespace {

using gfx::Rgb;

// None of the backgrounds in the table blends to this blue, so a pixel skipped inside the cell
// fails IsBlackOver.
constexpr gfx::Color kUntouched = Rgb(0, 0, 255);

// Looks at red and green only. The table's backgrounds have at least 200 in both, so plain
// background isn't dark. kUntouched would be, which is why pixels outside the cell are skipped
// before this is asked.
bool IsDark(gfx::Color c) {
    return gfx::RedOf(c) < 128 && gfx::GreenOf(c) < 128;
}

// Whether `pixel` is black laid over `background` with one coverage for all three channels.
bool IsBlackOver(gfx::Color pixel, gfx::Color background) {
    // `keep` is the share of background left, from 0 for black to 255 for pure background. Adding
    // 127 rounds to nearest: a channel of 200 at keep 128 gives 25727 / 255 = 100.
    auto scaled = [](uint8_t channel, int keep) { return uint8_t((channel * keep + 127) / 255); };
    // One value has to fit all three channels, so a coloured fringe such as (255, 128, 0) on white
    // is rejected.
    for (int keep = 0; keep <= 255; ++keep) {
        if (gfx::Rgb(scaled(gfx::RedOf(background), keep), scaled(gfx::GreenOf(background), keep),
                     scaled(gfx::BlueOf(background), keep)) == pixel) {
            return true;
        }
    }
    return false;
}

struct TextCase {
    const char* name;
    int x;
    int y;
    const char* text;
    int height;
    gfx::Color background;
};

const TextCase kTextCases[] = {
    {"inside", 10, 5, "16", 20, Rgb(255, 255, 255)},
    {"at the origin", 0, 0, "5", 30, Rgb(255, 255, 255)},
    {"cell clipped at the top and bottom", 50, -3, "5", 50, Rgb(255, 255, 0)},
    {"cell clipped at the right", 100, 2, "17", 25, Rgb(200, 255, 200)},
    {"cell clipped at the left", -7, 4, "10", 25, Rgb(255, 255, 255)},
};

TEST(TextOut, DrawsTheCellWithItsTopLeftAtXYInTheBackgroundColour) {
    for (const TextCase& c : kTextCases) {
        gfx::Bitmap bitmap(120, 40);
        gfxtest::Fill(bitmap, kUntouched);
        gfx::Surface surface(bitmap);
        const gfx::Font font("Arial", c.height);
        const gfx::Font* previous = surface.SelectFont(&font);
        surface.SetBkColor(c.background);
        ASSERT_TRUE(surface.TextOut(c.x, c.y, c.text)) << c.name;
        // Measured while the font is still selected, since the extent depends on it.
        const gfx::Size cell = surface.GetTextExtent(c.text);
        surface.SelectFont(previous);
        ASSERT_EQ(cell.height, c.height) << c.name;
        ASSERT_GT(cell.width, 0) << c.name;

        int darkPixels = 0;
        // Below any row, so the baseline check fails if no dark pixel is found.
        int lowestDarkRow = INT_MIN;
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                const gfx::Color pixel = bitmap.Pixel(x, y);
                const bool inCell =
                    x >= c.x && x < c.x + cell.width && y >= c.y && y < c.y + cell.height;
                if (!inCell) {
                    ASSERT_EQ(pixel, kUntouched)
                        << c.name << ": outside the cell at " << x << ", " << y;
                    continue;
                }
                // The whole cell is background, with black glyphs blended onto it.
                ASSERT_TRUE(IsBlackOver(pixel, c.background))
                    << c.name << ": " << std::hex << pixel << " at " << std::dec << x << ", " << y;
                if (IsDark(pixel)) {
                    ++darkPixels;
                    lowestDarkRow = std::max(lowestDarkRow, y);
                }
            }
        }
        // Rules out a cell that was filled with background but got no glyphs.
        EXPECT_GT(darkPixels, c.height / 2) << c.name;
        // Digits stand on the baseline.
        const int baseline = c.y + font.Ascent();
        // Skipped when the baseline lies below the bitmap, where the feet of the digits would be
        // cut off. At y = -3 and height 50 the ascent is about 40, so the baseline is near row 37
        // of 40 and the check applies.
        if (baseline <= bitmap.Height()) {
            EXPECT_GE(lowestDarkRow, baseline - 2) << c.name;
            EXPECT_LE(lowestDarkRow, baseline) << c.name;
        }
    }
}

TEST(TextOut, UsesTheTextColourAndAFreshSurfaceDrawsBlackOnWhite) {
    gfx::Bitmap fresh(60, 50);
    gfx::Surface surface(fresh);
    const gfx::Font font("Arial", 50);
    surface.SelectFont(&font);
    ASSERT_TRUE(surface.TextOut(0, 0, "1"));
    const int width = surface.GetTextExtent("1").width;
    // Counts exact matches within the cell, so partly covered edge pixels are left out.
    auto count = [&](const gfx::Bitmap& bitmap, gfx::Color color) {
        int n = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < width; ++x) {
                n += bitmap.Pixel(x, y) == color;
            }
        }
        return n;
    };
    // The stem of a 1 this size has fully covered pixels.
    EXPECT_GT(count(fresh, Rgb(0, 0, 0)), 50);
    EXPECT_GT(count(fresh, Rgb(255, 255, 255)), 50);

    gfx::Bitmap red(60, 50);
    // The font and the white background stay selected; only the bitmap and then the text colour
    // change.
    surface.SelectBitmap(&red);
    EXPECT_EQ(surface.SetTextColor(Rgb(255, 0, 0)), Rgb(0, 0, 0));
    surface.TextOut(0, 0, "1");
    // Fully covered pixels take the pure text colour, so their number must not depend on which
    // colour that is.
    EXPECT_EQ(count(red, Rgb(255, 0, 0)), count(fresh, Rgb(0, 0, 0)));
    EXPECT_EQ(count(red, Rgb(0, 0, 0)), 0);
}

TEST(TextOut, IsTheSameEveryTimeAndFromEveryFontObject) {
    auto render = [](int height) {
        gfx::Bitmap bitmap(80, 40);
        gfx::Surface surface(bitmap);
        const gfx::Font font("Arial", height); // created and destroyed per frame, as a display does
        surface.SelectFont(&font);
        surface.TextOut(5, -3, "16");
        return bitmap;
    };
    const gfx::Bitmap first = render(50);
    const gfx::Bitmap second = render(50);
    for (int y = 0; y < 40; ++y) {
        ASSERT_TRUE(std::equal(first.Row(y), first.Row(y) + 80, second.Row(y))) << "row " << y;
    }
}

TEST(TextOut, RendersTheSameFromSeveralThreadsAtOnce) {
    auto render = [](int height) {
        gfx::Bitmap bitmap(100, 40);
        gfx::Surface surface(bitmap);
        const gfx::Font font("Arial", height);
        surface.SelectFont(&font);
        surface.TextOut(0, 0, "0123456789");
        return bitmap;
    };
    // Two threads share height 31 while the others use their own, which mixes fonts of the same
    // and of different sizes at the same time.
    const int heights[] = {31, 32, 31, 33};
    // Created at full size beforehand, so each thread assigns to its own element and the vector
    // never reallocates while they run.
    std::vector<gfx::Bitmap> results(4, gfx::Bitmap(0, 0));
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            // `i` is captured by value because the loop goes on changing it. What is captured by
            // reference outlives the threads, which are joined below.
            threads.emplace_back([&, i] {
                for (int round = 0; round < 20; ++round) {
                    results[size_t(i)] = render(heights[i]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    for (int i = 0; i < 4; ++i) {
        // Rendered after the joins, with no other thread drawing, as the reference for the last
        // round of each thread.
        const gfx::Bitmap expected = render(heights[i]);
        for (int y = 0; y < 40; ++y) {
            ASSERT_TRUE(
                std::equal(expected.Row(y), expected.Row(y) + 100, results[size_t(i)].Row(y)))
                << "thread " << i << " row " << y;
        }
    }
}

TEST(TextOut, EmptyTextFarCoordinatesAndNoBitmapDrawNothing) {
    gfx::Bitmap bitmap(20, 20);
    gfxtest::Fill(bitmap, kUntouched);
    gfx::Surface surface(bitmap);
    const gfx::Font font("Arial", 20);
    surface.SelectFont(&font);
    EXPECT_TRUE(surface.TextOut(2, 2, ""));
    // The right edge of this cell would lie beyond INT_MAX. Text wholly off the bitmap still
    // counts as success.
    EXPECT_TRUE(surface.TextOut(INT_MAX - 5, 0, "16"));
    EXPECT_TRUE(surface.TextOut(INT_MIN, INT_MIN, "16"));
    // Row 20 is the first one below the bitmap.
    EXPECT_TRUE(surface.TextOut(0, 20, "16"));
    // With kUntouched as the ink, all '#' means that no pixel changed.
    EXPECT_EQ(gfxtest::Picture(bitmap, kUntouched),
              gfxtest::Rows(std::vector<std::string>(20, std::string(20, '#'))));
    gfx::Surface empty;
    EXPECT_FALSE(empty.TextOut(0, 0, "16"));
}

} // namespace
