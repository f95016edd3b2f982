// Which rectangles of the practice window go to the screen: exactly those that hold a change,
// band by band, from the first to the last changed pixel; everything when the size changed.

#include "hosts/orvex-host/WindowPresenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Change {
    int x, y;
};

struct ChangedCase {
    const char* name;
    std::vector<Change> changes; // pixels set in the second frame
    std::vector<gfx::Rect> want;
};

TEST(WindowPresenter, OnlyTheBandsThatChangedFromTheirFirstToTheirLastChangedPixel) {
    constexpr int kWidth = 40, kHeight = 36, kBand = 16;
    const ChangedCase cases[] = {
        {"alike", {}, {}},
        {"one pixel", {{7, 3}}, {{7, 0, 8, 16}}},
        {"the first and last column", {{0, 20}, {39, 31}}, {{0, 16, 40, 32}}},
        {"two bands", {{5, 15}, {9, 16}}, {{5, 0, 6, 16}, {9, 16, 10, 32}}},
        {"the short last band", {{2, 35}}, {{2, 32, 3, 36}}},
    };
    gfx::Bitmap before(kWidth, kHeight);
    for (const ChangedCase& cc : cases) {
        SCOPED_TRACE(cc.name);
        gfx::Bitmap now = before;
        for (const Change& c : cc.changes)
            now.Row(c.y)[c.x] = 0x00FFFFFF;
        EXPECT_EQ(host::ChangedRects(before, now, kBand), cc.want);
    }
}

TEST(WindowPresenter, ANewSizeGoesWhole) {
    const gfx::Bitmap before(10, 10), now(12, 8), none(0, 0);
    EXPECT_EQ(host::ChangedRects(before, now, 4), (std::vector<gfx::Rect>{{0, 0, 12, 8}}));
    EXPECT_EQ(host::ChangedRects(none, now, 4), (std::vector<gfx::Rect>{{0, 0, 12, 8}}));
    EXPECT_TRUE(host::ChangedRects(before, none, 4).empty());
}

} // namespace
