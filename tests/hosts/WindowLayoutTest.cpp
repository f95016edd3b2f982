// The practice window's layout at any size: the cycle as wide as the window and no taller than
// its proportions, the status text whole inside its area, the property page sized to its text.

#include "hosts/orvex-host/WindowLayout.h"

#include "platform/gfx/Font.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kStatus = {
    "teentaal-uneven.wav   teentaal 16 (4+4+4+4)",
    "tempo 133 %   106.7 bpm   capped at 50 %   16 beats x 1",
    "playing   matra 10 dhin [0]   cycle 12",
    "key -110 cents   volume 240   ramp 105 %",
    "no beat map: orvex-host beatmap teentaal-uneven.wav --beats 16 drafts one",
};

int Widest(const host::FittedText& text) {
    const gfx::Font font(host::kStatusFace, text.fontHeight, gfx::kFontWeightBold);
    int widest = 0;
    for (const std::string& line : text.lines)
        widest = std::max(widest, font.MeasureText(line).width);
    return widest;
}

TEST(WindowLayoutTest, AtEverySizeTheCycleKeepsTheWidthAndTheStatusFits) {
    struct Case {
        int width, height;
    };
    const Case sizes[] = {{480, 180}, {640, 400}, {200, 100}, {1280, 300}, {300, 800}, {64, 40}};
    for (const Case& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const host::WindowLayout layout = host::LayOutWindow(size.width, size.height, 480, 60);
        EXPECT_EQ(layout.cycle.left, 0);
        EXPECT_EQ(layout.cycle.right, size.width);
        // No taller than its proportions: a taller window gives the status area the rest, so
        // the count area beside the cycle (as wide as the cycle is tall) never narrows it.
        EXPECT_LE(layout.cycle.bottom, std::max(16, size.width * 60 / 480 + 1));
        EXPECT_EQ(layout.status.top, layout.cycle.bottom);
        EXPECT_EQ(layout.status.bottom, size.height);

        const int statusHeight = layout.status.bottom - layout.status.top;
        const host::FittedText text = host::FitStatusText(kStatus, size.width, statusHeight);
        if (size.width >= 200) {
            EXPECT_LE(Widest(text), size.width - 2 * host::kStatusMargin);
            EXPECT_LE(int(text.lines.size()) * text.lineHeight, statusHeight);
            EXPECT_LE(text.fontHeight, text.lineHeight);
        }
        EXPECT_GT(text.fontHeight, 0); // the smallest window still gets a face
    }
}

// The written cycle lies between the strip and the status, whole where it fits, else not at
// all; the strip is where it would be without it.
TEST(WindowLayoutTest, TheWrittenCycleIsWholeOrAbsent) {
    struct Case {
        int width, height;
        bool shown;
    };
    const int written = 104; // four rows of a vibhag
    const Case cases[] = {{480, 292, true}, {640, 400, true}, {200, 100, false}, {480, 180, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const host::WindowLayout with = host::LayOutWindow(c.width, c.height, 480, 60, written);
        const host::WindowLayout without = host::LayOutWindow(c.width, c.height, 480, 60);
        EXPECT_EQ(with.cycle.bottom, without.cycle.bottom);
        EXPECT_EQ(with.written.top, with.cycle.bottom);
        EXPECT_EQ(with.written.bottom - with.written.top, c.shown ? written : 0);
        EXPECT_EQ(with.status.top, with.written.bottom);
        EXPECT_EQ(with.status.bottom, c.height);
    }
}

// A short, tall window splits the lines at their gaps where that reads larger.
TEST(WindowLayoutTest, LinesSplitAtTheirGapsWhereThatReadsLarger) {
    const host::FittedText narrow = host::FitStatusText(kStatus, 260, 600);
    EXPECT_GT(narrow.lines.size(), kStatus.size());
    EXPECT_EQ(narrow.lines[0], "teentaal-uneven.wav");
    const host::FittedText wide = host::FitStatusText(kStatus, 1600, 300);
    EXPECT_EQ(wide.lines, kStatus);
}

TEST(WindowLayoutTest, ThePageIsSizedToItsText) {
    const std::vector<std::string> page = {"General", "Beats in one cycle: 16",
                                           "Show the beat being heard in the cycle"};
    const gfx::Size size = host::TextAreaSize(page, 18);
    const host::FittedText text = host::FitStatusText(page, size.width, size.height);
    EXPECT_EQ(text.lines, page);
    EXPECT_GE(text.fontHeight, 18);
}

} // namespace
