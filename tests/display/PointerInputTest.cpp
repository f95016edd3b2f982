// Clicks on the cycle choose the start position; the count area and beyond ignore them.

#include "tests/display/DisplayFixture.h"

namespace displaytest {
namespace {

using PointerInputTest = DisplayTest;

TEST_F(PointerInputTest, ClicksOnACycleWithTheCountArea) {
    struct Case {
        int x;
        float fraction; // StartFraction after the click
        bool repaints;
        std::vector<int> green; // the start line's columns at the next frame
    };
    // L = 318 and D = 316 on 400 x 40; the control had a start point at 0.25 before each click.
    const Case cases[] = {
        {159, 0.5f, true, {158, 159}},
        {317, float(317.0 / 318.0), true, {315, 316}},
        {318, 0.25f, false, {79, 80}},
        {399, 0.25f, false, {79, 80}},
        {30, float(30.0 / 318.0), true, {}}, // about 0.094: no start point
        {0, 0.0f, true, {}},
    };
    for (const Case& k : cases) {
        COrvexCtrl& c = Control();
        c.bTalaTimer = TRUE;
        c.bTalaCount = TRUE;
        c.StartFraction = 0.25f;
        c.LeftButtonDown(0, {k.x, 20});
        EXPECT_EQ(c.StartFraction, k.fraction) << k.x;
        EXPECT_EQ(Site().invalidations, k.repaints ? 1 : 0) << k.x;
        EXPECT_FALSE(c.IsModified()) << k.x;
        EXPECT_EQ(ColumnsOf(Paint(), 0, kGreen), k.green) << k.x;
    }
}

TEST_F(PointerInputTest, ClickLimitOfEachShape) {
    struct Case {
        const char* name;
        int width;
        int height;
        bool count;
        int limit; // a click at limit - 1 counts, one at the limit does not
    };
    const Case cases[] = {
        {"400x25 count: the whole expression truncated", 400, 25, true, 336},
        {"400x24 count: too low for a count area", 400, 24, true, 400},
        {"400x40 without count", 400, 40, false, 400},
        {"40x40 count: a negative limit wraps", 40, 40, true, 65494},
    };
    for (const Case& k : cases) {
        COrvexCtrl& c = Control(k.width, k.height);
        c.bTalaCount = k.count;
        c.LeftButtonDown(0, {k.limit, 0});
        EXPECT_EQ(c.StartFraction, 0.0f) << k.name;
        c.LeftButtonDown(0, {k.limit - 1, 0});
        EXPECT_EQ(c.StartFraction, float(double(k.limit - 1) / k.limit)) << k.name;
    }
}

TEST_F(PointerInputTest, NoCycleToClickOn) {
    COrvexCtrl& c = Control(0, 10); // L = 0
    for (const int x : {-1, 0, 5}) {
        c.LeftButtonDown(0, {x, 0});
        EXPECT_EQ(c.StartFraction, 0.0f) << x;
    }
    EXPECT_EQ(Site().invalidations, 0);
}

} // namespace
} // namespace displaytest
