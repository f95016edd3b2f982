// The cycle's geometry, pixel for pixel, without a sound: baseline, ticks, count area, start line.

#include "tests/display/DisplayFixture.h"

#include <array>
#include <cmath>

namespace displaytest {
namespace {

using CyclePainterTest = DisplayTest;

struct GeometryCase {
    const char* name;
    int width;
    int height;
    bool count;
    int pen;    // line width
    int usable; // D
    std::array<int, 17> ticks;
};

// The worked rows, and the step from 1-pixel to 2-pixel lines between heights 24 and 25.
const GeometryCase kGeometry[] = {
    {"400x40 count",
     400,
     40,
     true,
     2,
     316,
     {1, 20, 40, 60, 80, 99, 119, 139, 159, 178, 198, 218, 238, 257, 277, 297, 317}},
    {"400x40",
     400,
     40,
     false,
     2,
     398,
     {1, 25, 50, 75, 100, 125, 150, 175, 200, 224, 249, 274, 299, 324, 349, 374, 399}},
    {"300x20 count",
     300,
     20,
     true,
     1,
     299,
     {0, 18, 37, 56, 74, 93, 112, 130, 149, 168, 186, 205, 224, 242, 261, 280, 299}},
    {"400x24 count",
     400,
     24,
     true,
     1,
     399,
     {0, 24, 49, 74, 99, 124, 149, 174, 199, 224, 249, 274, 299, 324, 349, 374, 399}},
    {"400x25 count",
     400,
     25,
     true,
     2,
     335,
     {1, 21, 42, 63, 84, 105, 126, 147, 168, 189, 210, 231, 252, 273, 294, 315, 336}},
};

// The picture a case describes: white, black lines `pen` wide. A 1-pixel line leaves out its
// end point; a 2-pixel line covers its points and the column (or row) before them.
gfx::Bitmap Expected(const GeometryCase& k) {
    gfx::Bitmap picture(k.width, k.height);
    FillBitmap(picture, kWhite);
    auto paint = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                picture.Row(y)[x] = kBlack;
    };
    const int bottom = k.height - 1;
    const int lastRow = k.pen == 1 ? bottom - 1 : bottom;
    for (int j = 0; j < 17; ++j) {
        const int top = j % 4 == 0 ? 0 : k.height / 2;
        paint(k.ticks[size_t(j)] - k.pen + 1, top, k.ticks[size_t(j)], lastRow);
    }
    const int lastColumn = k.pen == 1 ? k.usable : k.usable + 1;
    paint(0, k.height - k.pen, lastColumn, bottom);
    return picture;
}

TEST_F(CyclePainterTest, WorkedGeometryPixelForPixel) {
    for (const GeometryCase& k : kGeometry) {
        COrvexCtrl& c = Control(k.width, k.height);
        c.bTalaTimer = TRUE;
        c.bTalaCount = k.count;
        const gfx::Bitmap& window = Paint();
        EXPECT_EQ(FirstDifference(window, Expected(k), 0, 0, k.width, k.height), "") << k.name;
        EXPECT_EQ(c.MarkerX, 0) << k.name;
    }
}

TEST_F(CyclePainterTest, StartLineOnlyAboveTheFloatTenth) {
    struct Case {
        float fraction;
        std::vector<int> green; // columns of the line in the top row
    };
    const Case cases[] = {
        {0.1f, {}}, // 0.1 as a double lies below 0.1f: that comparison would draw a line here
        {std::nextafter(0.1f, 1.0f), {31, 32}}, // 316 x 0.1000000089 + 1
        {0.5f, {158, 159}},
    };
    for (const Case& k : cases) {
        COrvexCtrl& c = Control();
        c.bTalaTimer = TRUE;
        c.bTalaCount = TRUE;
        c.StartFraction = k.fraction;
        const gfx::Bitmap& window = Paint();
        EXPECT_EQ(ColumnsOf(window, 0, kGreen), k.green) << k.fraction;
        EXPECT_EQ(ColumnsOf(window, 39, kGreen), k.green) << k.fraction;
    }
}

TEST_F(CyclePainterTest, BackgroundIsTheTranslatedColour) {
    const gfx::Color translated = gfx::Rgb(0x99, 0x66, 0x33); // OLE_COLOR is 0x00BBGGRR
    for (const bool animate : {true, false}) {
        COrvexCtrl& c = Control();
        c.bckgrndColour = 0x00336699;
        c.bTalaTimer = animate;
        c.bTalaCount = TRUE;
        c.StartFraction = 0.5f;
        const gfx::Bitmap& window = Paint();
        EXPECT_EQ(window.Pixel(10, 0), translated) << animate;
        EXPECT_EQ(window.Pixel(399, 39), translated) << animate;
        // Switched off, nothing else shows: no line, no start line.
        EXPECT_EQ(ColumnsOf(window, 39, translated).size(), animate ? 400u - 318u : 400u)
            << animate;
        EXPECT_EQ(ColumnsOf(window, 0, kGreen).size(), animate ? 2u : 0u) << animate;
    }
}

TEST_F(CyclePainterTest, BeatCountsWithoutTickPositions) {
    for (const short beats : {short(0), short(-3)}) {
        COrvexCtrl& c = Control();
        c.bTalaTimer = TRUE;
        c.nLoopCount = beats;
        const gfx::Bitmap& window = Paint();
        EXPECT_TRUE(ColumnsOf(window, 0, kBlack).empty()) << beats;
        EXPECT_TRUE(ColumnsOf(window, 37, kBlack).empty()) << beats;
        EXPECT_EQ(ColumnsOf(window, 39, kBlack).size(), 400u) << beats; // baseline 0..D+1
    }
}

TEST_F(CyclePainterTest, BeatsPastTheGroupTableAreOrdinaryBeats) {
    COrvexCtrl& c = Control();
    c.bTalaTimer = TRUE;
    c.nLoopCount = 40;
    for (short& mark : c.BeatGroupMarks)
        mark = 1;
    const gfx::Bitmap& window = Paint();
    EXPECT_EQ(RunsOf(window, 0, kBlack).size(), 32u);  // beats 0..31 from the top
    EXPECT_EQ(RunsOf(window, 20, kBlack).size(), 41u); // every beat from half height
    EXPECT_EQ(RunsOf(window, 0, kBlack).back(), (std::pair{308, 309})); // 31 * 398 / 40 + 1
}

TEST_F(CyclePainterTest, SetBeatsShowsAtTheNextFrame) {
    COrvexCtrl& c = Control();
    c.bTalaTimer = TRUE;
    c.bTalaCount = TRUE;
    ASSERT_TRUE(
        c.CallMethod("setBeats", {framework::Variant::Short(0), framework::Variant::Short(2)})
            .Ok());
    const gfx::Bitmap& window = Paint();
    // Full-height ticks at beats 0, 2, 4, 8, 12 and 16 of the first worked row.
    const std::vector<int> top{0, 1, 39, 40, 79, 80, 158, 159, 237, 238, 316, 317};
    EXPECT_EQ(ColumnsOf(window, 0, kBlack), top);
}

} // namespace
} // namespace displaytest
