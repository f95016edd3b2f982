// The off-screen bitmap: made at the first paint, kept while the size stays, made anew when it
// changes; every paint copies it to the window.

#include "tests/display/DisplayFixture.h"

namespace displaytest {
namespace {

using OffscreenDrawingTest = DisplayTest;

TEST_F(OffscreenDrawingTest, FirstPaintMakesTheBitmapLaterPaintsReuseIt) {
    COrvexCtrl& c = Control();
    EXPECT_EQ(c.OffscreenBitmap, nullptr);
    Paint();
    ASSERT_NE(c.OffscreenBitmap, nullptr);
    EXPECT_EQ(c.OffscreenBitmap->Width(), 400);
    EXPECT_EQ(c.OffscreenBitmap->Height(), 40);
    const gfx::Bitmap* first = c.OffscreenBitmap.get();
    Paint();
    EXPECT_EQ(c.OffscreenBitmap.get(), first);
}

TEST_F(OffscreenDrawingTest, ANewSizeGetsANewBitmapFilledByTheCycle) {
    COrvexCtrl& c = Control();
    c.bTalaTimer = TRUE;
    Paint();
    gfx::Bitmap larger(600, 50);
    FillBitmap(larger, kGuard);
    gfx::Surface target(larger);
    c.Paint(target, {0, 0, 600, 50});
    ASSERT_NE(c.OffscreenBitmap, nullptr);
    EXPECT_EQ(c.OffscreenBitmap->Width(), 600);
    EXPECT_EQ(c.OffscreenBitmap->Height(), 50);
    // Baseline to D + 1 = 599 and the last tick at 599: the whole window is the cycle's.
    EXPECT_EQ(ColumnsOf(larger, 49, kBlack).size(), 600u);
    EXPECT_EQ(RunsOf(larger, 0, kBlack).back(), (std::pair{598, 599}));
    EXPECT_EQ(ColumnsOf(larger, 10, kGuard).size(), 0u);
}

TEST_F(OffscreenDrawingTest, ANewBitmapIsDrawnEvenWhenTheMarkerHasNotMoved) {
    // Playing at position 0 gives column 0, which MarkerX already holds.
    const HSTREAM stream = PlayingSound();
    COrvexCtrl& c = Control();
    Animate(c, stream);
    ASSERT_EQ(c.MarkerX, 0);
    const gfx::Bitmap& window = Paint();
    EXPECT_EQ(window.Pixel(190, 0), kWhite); // between ticks
    EXPECT_EQ(ColumnsOf(window, 0, kRed), (std::vector<int>{0, 1}));
    EXPECT_EQ(window.Pixel(200, 39), kBlack);
}

TEST_F(OffscreenDrawingTest, SwitchedOffEveryPaintIsTheBackground) {
    COrvexCtrl& c = Control();
    c.bckgrndColour = 0x00102030;
    for (int paint = 0; paint < 2; ++paint) {
        FillBitmap(Window(), kGuard);
        const gfx::Bitmap& window = Paint();
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(ColumnsOf(window, y, gfx::Rgb(0x30, 0x20, 0x10)).size(), 400u) << y;
    }
}

TEST_F(OffscreenDrawingTest, BeatCountChangeRepaintsOnlyAfterTheFirstPaint) {
    COrvexCtrl& c = Control();
    ASSERT_TRUE(c.PutProperty("nLoopCount", framework::Variant::Short(12)).Ok());
    EXPECT_EQ(Site().invalidations, 0);
    EXPECT_FALSE(c.IsModified());
    Paint();
    ASSERT_TRUE(c.PutProperty("nLoopCount", framework::Variant::Short(8)).Ok());
    EXPECT_EQ(Site().invalidations, 1);
    EXPECT_TRUE(c.IsModified());
}

} // namespace
} // namespace displaytest
