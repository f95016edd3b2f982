/*
 * Checks what a surface has selected at first, what each select or set call returns, and how that
 * affects later drawing. Selections are compared by address, so the tests require the very same
 * object back and not an equal one. The usual sequence is to select an object, keep the returned
 * one, draw, and select the kept one again. A surface may have no bitmap selected, in which case
 * drawing changes nothing.
 */
#include "platform/gfx/Surface.h"
#include "tests/platform/gfx/Picture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using gfx::Point;
using gfx::Rgb;
using gfxtest::Picture;
using gfxtest::Rows;

TEST(Selection, AFreshSurfaceHasTheDefaultsOfAFreshDeviceContext) {
    gfx::Bitmap bitmap(4, 4);
    const gfx::Surface window(bitmap);
    gfx::Surface memory = gfx::Surface::CreateCompatible(window);
    // Unlike a surface constructed on a bitmap, a compatible one starts with none, so a bitmap has
    // to be selected before drawing shows anywhere.
    EXPECT_EQ(memory.SelectedBitmap(), nullptr);
    EXPECT_EQ(memory.SelectedPen().Width(), 1);
    EXPECT_EQ(memory.SelectedPen().GetColor(), Rgb(0, 0, 0));
    EXPECT_EQ(memory.SelectedBrush().GetColor(), Rgb(255, 255, 255));
    EXPECT_EQ(memory.GetTextColor(), Rgb(0, 0, 0));
    EXPECT_EQ(memory.GetBkColor(), Rgb(255, 255, 255));
    EXPECT_EQ(window.SelectedBitmap(), &bitmap);
}

TEST(Selection, ACompatibleSurfaceStartsFreshWhateverTheTargetHasSelected) {
    gfx::Bitmap bitmap(4, 4);
    gfx::Surface window(bitmap);
    const gfx::Pen pen(gfx::PenStyle::Solid, 2, Rgb(255, 0, 0));
    window.SelectPen(&pen);
    window.SetBkColor(Rgb(1, 2, 3));
    const gfx::Surface memory = gfx::Surface::CreateCompatible(window);
    // The window's red pen of width 2 must not carry over; the new surface refers to the shared
    // default pen.
    EXPECT_EQ(&memory.SelectedPen(), &gfx::Pen::Default());
    EXPECT_EQ(memory.GetBkColor(), Rgb(255, 255, 255));
    const gfx::Surface fromBitmap = gfx::Surface::CreateCompatible(bitmap);
    EXPECT_EQ(fromBitmap.SelectedBitmap(), nullptr);
}

TEST(Selection, EachSelectReturnsThePreviousObjectAndRestoringItRestoresTheDrawing) {
    // A surface without a bitmap is accepted as the model for a compatible bitmap.
    gfx::Bitmap offscreen = gfx::CreateCompatibleBitmap(gfx::Surface(), 6, 3);
    gfx::Surface memory;
    gfx::Bitmap* previousBitmap = memory.SelectBitmap(&offscreen);
    EXPECT_EQ(previousBitmap, nullptr);

    const gfx::Pen red(gfx::PenStyle::Solid, 1, Rgb(255, 0, 0));
    const gfx::Pen green(gfx::PenStyle::Solid, 1, Rgb(0, 160, 0));
    const gfx::Pen* previousPen = memory.SelectPen(&red);
    EXPECT_EQ(previousPen, &gfx::Pen::Default());
    // Each call returns just the object selected before it, here red. Getting back to the default
    // therefore needs the pointer kept from the first call.
    EXPECT_EQ(memory.SelectPen(&green), &red);
    memory.MoveTo(0, 0);
    memory.LineTo(6, 0);
    EXPECT_EQ(memory.SelectPen(previousPen), &green);
    memory.MoveTo(0, 1);
    memory.LineTo(6, 1);
    EXPECT_EQ(Picture(offscreen, Rgb(0, 160, 0)), Rows({"######", "......", "......"}));
    EXPECT_EQ(Picture(offscreen, Rgb(0, 0, 0)), Rows({"......", "######", "######"}))
        << "the restored default pen draws black (row 2 is the bitmap's initial black)";

    const gfx::Brush brush(Rgb(9, 9, 9));
    EXPECT_EQ(memory.SelectBrush(&brush), &gfx::Brush::Default());
    EXPECT_EQ(memory.SelectBrush(nullptr), &brush) << "null selects the default";
    EXPECT_EQ(&memory.SelectedBrush(), &gfx::Brush::Default());

    EXPECT_EQ(memory.SetBkColor(Rgb(1, 1, 1)), Rgb(255, 255, 255));
    // The second call returns the colour set by the first, and also puts white back.
    EXPECT_EQ(memory.SetBkColor(Rgb(255, 255, 255)), Rgb(1, 1, 1));
    EXPECT_EQ(memory.SetTextColor(Rgb(2, 2, 2)), Rgb(0, 0, 0));

    // The kept pointer is null, so this leaves the surface without a bitmap.
    EXPECT_EQ(memory.SelectBitmap(previousBitmap), &offscreen);
    memory.FillRect({0, 0, 6, 3}, brush); // no bitmap selected: nothing to draw on
    memory.SetPixel(0, 0, Rgb(5, 5, 5));
    // Still the green of the first line, so neither the fill nor SetPixel reached the bitmap that
    // was deselected.
    EXPECT_EQ(offscreen.Pixel(0, 0), Rgb(0, 160, 0));
}

TEST(Selection, DrawingGoesToTheBitmapSelectedAtTheTime) {
    gfx::Bitmap first(3, 1);
    gfx::Bitmap second(3, 1);
    gfx::Surface surface;
    surface.SelectBitmap(&first);
    // The two fills use opposite columns, 0 and 2, so a fill that went to the wrong bitmap would
    // show in both pictures.
    surface.FillRect({0, 0, 1, 1}, gfx::Brush(Rgb(7, 7, 7)));
    EXPECT_EQ(surface.SelectBitmap(&second), &first);
    surface.FillRect({2, 0, 3, 1}, gfx::Brush(Rgb(7, 7, 7)));
    EXPECT_EQ(Picture(first, Rgb(7, 7, 7)), "#..\n");
    EXPECT_EQ(Picture(second, Rgb(7, 7, 7)), "..#\n");
}

TEST(Selection, FontSelectionReturnsTheDefaultFontFirst) {
    gfx::Surface surface;
    const gfx::Font font("Arial", 20);
    const gfx::Font* previous = surface.SelectFont(&font);
    EXPECT_EQ(previous, &gfx::Font::Default());
    EXPECT_EQ(&surface.SelectedFont(), &font);
    // The default goes back while the font still exists; declared after the surface, the font is
    // destroyed before it.
    EXPECT_EQ(surface.SelectFont(previous), &font);
    EXPECT_EQ(&surface.SelectedFont(), &gfx::Font::Default());
}

} // namespace
