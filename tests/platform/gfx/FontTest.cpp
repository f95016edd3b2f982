#include "platform/gfx/Font.h"
#include "platform/gfx/FontMatch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FontMatch, ArialResolvesToAnInstalledMetricCompatibleFace) {
    const std::optional<gfx::FontFile> file = gfx::FindFontFile("Arial", gfx::kFontWeightRegular);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(file->path)) << file->path;
    // Arial itself, or the face made to have its metrics.
    EXPECT_TRUE(file->family == "Arial" || file->family == "Liberation Sans") << file->family;
}

TEST(FontMatch, WeightSelectsTheBoldFace) {
    const auto regular = gfx::FindFontFile("Arial", gfx::kFontWeightRegular);
    const auto bold = gfx::FindFontFile("Arial", gfx::kFontWeightBold);
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(regular->path, bold->path);
    EXPECT_EQ(regular->family, bold->family);
}

TEST(Font, PositiveHeightIsTheCellHeight) {
    for (int height : {8, 13, 24, 25, 50, 150}) {
        const gfx::Font font("Arial", height);
        ASSERT_TRUE(font.IsValid());
        EXPECT_EQ(font.CellHeight(), height);
        EXPECT_EQ(font.MeasureText("16").height, height);
        // Arial's ascent is 81 % of its cell.
        EXPECT_NEAR(font.Ascent(), 0.81 * height, 1.0) << height;
    }
}

TEST(Font, DigitsAreSizedByTheCellNotTheEm) {
    // An Arial digit advances 0.556 em and the em is 0.895 of the cell, so "16" in a 50-pixel
    // cell is about 50 pixels wide (it would be 56 if 50 were the em).
    const gfx::Font font("Arial", 50);
    const int width = font.MeasureText("16").width;
    EXPECT_GE(width, 48);
    EXPECT_LE(width, 52);
    EXPECT_EQ(font.MeasureText("").width, 0);
}

TEST(Font, NegativeHeightIsTheEmHeight) {
    const gfx::Font em("Arial", -44);
    const gfx::Font cell("Arial", 49);
    EXPECT_EQ(em.CellHeight(), 49);
    EXPECT_EQ(em.MeasureText("16").width, cell.MeasureText("16").width);
}

TEST(Font, FontsOfOneKeyShareOneFace) {
    const gfx::Font first("Arial", 50);
    const gfx::Font second("Arial", 50);
    EXPECT_EQ(first.FilePath(), second.FilePath());
    EXPECT_EQ(first.MeasureText("0123456789").width, second.MeasureText("0123456789").width);
    const gfx::Font defaultFont = gfx::Font::Default();
    EXPECT_TRUE(defaultFont.IsValid());
    EXPECT_EQ(defaultFont.CellHeight(), 16);
}

} // namespace
