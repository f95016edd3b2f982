// The cycle written out: a row a vibhag with its mark, a cell a matra with the bols played in it.

#include "hosts/orvex-host/WrittenCycle.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include <gtest/gtest.h>

namespace {

using beatmaps::SliceTables;

// `beats` slices of one beat each, played on `grid` (beat times) in `order`.
SliceTables Played(int beats, const std::vector<double>& grid, const std::vector<int>& order) {
    SliceTables t;
    for (int k = 0; k <= beats; ++k)
        t.SliceStarts[size_t(k)] = float(k) / float(beats);
    for (size_t q = 0; q < grid.size(); ++q) {
        t.SliceGrid[q] = float(grid[q] / beats);
        t.SliceOrder[q] = uint16_t(order[q]);
    }
    t.SliceGrid[grid.size()] = 1.0f;
    t.nSourceSlices = uint16_t(beats);
    t.nGridSteps = uint16_t(grid.size());
    t.bVariable = 1;
    return t;
}

SliceTables Theka(int beats) {
    std::vector<double> grid;
    std::vector<int> order;
    for (int k = 0; k < beats; ++k) {
        grid.push_back(k);
        order.push_back(k);
    }
    return Played(beats, grid, order);
}

std::vector<std::string> Texts(const std::vector<host::WrittenRow>& rows) {
    std::vector<std::string> texts;
    for (const host::WrittenRow& row : rows) {
        std::string text = row.mark + " " + std::to_string(row.firstMatra) + ":";
        for (const std::string& cell : row.cells)
            text += " [" + cell + "]";
        texts.push_back(text);
    }
    return texts;
}

TEST(WrittenCycleTest, AThekaIsWrittenARowAVibhagWithItsMarks) {
    const host::Tala& teentaal = *host::FindTala("teentaal");
    EXPECT_EQ(Texts(host::WriteCycle(teentaal, Theka(16), 1)),
              (std::vector<std::string>{
                  "X 1: [dha] [dhin] [dhin] [dha]", "2 5: [dha] [dhin] [dhin] [dha]",
                  "0 9: [dha] [tin] [tin] [ta]", "3 13: [ta] [dhin] [dhin] [dha]"}));
    // Rupak starts on its khali.
    EXPECT_EQ(
        Texts(host::WriteCycle(*host::FindTala("rupak"), Theka(7), 1)),
        (std::vector<std::string>{"0 1: [tin] [tin] [na]", "1 4: [dhi] [na]", "2 6: [dhi] [na]"}));
}

TEST(WrittenCycleTest, AVariationIsWrittenWithTheBolsOfTheSlicesItPlays) {
    const host::Tala& keherwa = *host::FindTala("keherwa"); // dha ge na ti | na ka dhi na
    // The second vibhag first, then the first vibhag's last two matras in dugun.
    const std::vector<double> grid = {0, 1, 2, 3, 4, 5, 6, 6.5, 7, 7.5};
    const std::vector<int> order = {4, 5, 6, 7, 0, 1, 2, 3, 2, 3};
    EXPECT_EQ(
        Texts(host::WriteCycle(keherwa, Played(8, grid, order), 1)),
        (std::vector<std::string>{"X 1: [na] [ka] [dhi] [na]", "0 5: [dha] [ge] [na ti] [na ti]"}));
    // Tables that are no tala's (no beat map) leave the theka as it is written.
    SliceTables fixed = Theka(8);
    fixed.bVariable = 0;
    EXPECT_EQ(Texts(host::WriteCycle(keherwa, fixed, 1))[1], "0 5: [na] [ka] [dhi] [na]");
}

TEST(WrittenCycleTest, TheHeardMatrasCellIsHighlightedAndNoOther) {
    const auto rows = host::WriteCycle(*host::FindTala("teentaal"), Theka(16), 1);
    const int height = host::WrittenCycleHeight(rows);
    ASSERT_GT(height, 0);
    auto highlighted = [&](int heard) {
        gfx::Bitmap pixels(480, height);
        gfx::Surface dc(pixels);
        host::DrawWrittenCycle(dc, {0, 0, 480, height}, rows, heard);
        // Where the highlight's colour is, by row and column of 4 by 4 cells.
        std::vector<std::pair<int, int>> cells;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                const int x = 4 + 28 + col * ((480 - 28 - 8) / 4) + 2;
                const int y = 4 + row * 26 + 2;
                if (pixels.Row(y)[x] == gfx::Rgb(255, 214, 120))
                    cells.emplace_back(row, col);
            }
        return cells;
    };
    EXPECT_EQ(highlighted(10), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(highlighted(1), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(highlighted(0).empty());
}

} // namespace
