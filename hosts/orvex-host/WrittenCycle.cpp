/*
 * Turns a tala and its slice tables into rows of text and draws them as a grid. WriteCycle fills
 * one cell a matra from the steps played, or from the tala's own bols when the tables give nothing
 * usable, and then cuts the cells into rows by vibhag. Drawing and height share the same row
 * height and margin, so the height reserved matches the rows drawn.
 */
#include "hosts/orvex-host/WrittenCycle.h"

#include "beatmaps/SliceSteps.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Surface.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr gfx::Color kPaper = gfx::Rgb(250, 246, 232);
constexpr gfx::Color kInk = gfx::Rgb(40, 36, 30);
constexpr gfx::Color kHeardCell = gfx::Rgb(255, 214, 120);
constexpr gfx::Color kCellEdge = gfx::Rgb(200, 190, 168);
constexpr char kFace[] = "Arial";
constexpr int kRowHeight = 26;
constexpr int kMarkWidth = 28;
constexpr int kMargin = 4;
constexpr int kMinFont = 9;
// A step begins in matra m when its time lies in [m - 1, m), to this tolerance of a float grid.
constexpr double kOnBeat = 1e-4;

std::vector<std::vector<std::string>> TheekaCells(const Tala& tala) {
    // The tala must have a bol for each of its beats, as they are indexed without a check.
    std::vector<std::vector<std::string>> cells(size_t(tala.beats));
    for (int m = 0; m < tala.beats; ++m)
        cells[size_t(m)].emplace_back(tala.bols[size_t(m)]);
    return cells;
}

// The bols heard in each matra as the tables play the cycle; empty when they do not fit.
std::vector<std::vector<std::string>> PlayedCells(const Tala& tala,
                                                  const beatmaps::SliceTablesView& t, int loops) {
    std::vector<std::vector<std::string>> cells(size_t(tala.beats));
    // Grid and slice positions are fractions of a whole pass, which spans all its loops: 16 beats
    // and 2 loops make 32, so a position of 0.25 is beat 8, counted from 0.
    const double passBeats = double(tala.beats) * std::max(loops, 1);
    const int steps = std::min<int>(t.nGridSteps, beatmaps::kMapEntries);
    // An empty result is the signal for WriteCycle to fall back to the tala's own bols.
    if (!t.bVariable || steps == 0)
        return {};
    for (int q = 0; q < steps; ++q) {
        const double at = double(t.SliceGrid[size_t(q)]) * passBeats;
        // Without the tolerance a step stored as 3.99995 would land in matra 3 instead of 4.
        const int matra = int(std::floor(at + kOnBeat));
        if (matra < 0 || matra >= tala.beats)
            continue; // later cycles of a pass are written as the first
        const uint16_t k = beatmaps::PlayedSlice(t, uint16_t(q));
        const double source = double(t.SliceStarts[k]) * passBeats;
        // A slice may come from a later cycle of the pass, so its beat is wrapped to name a bol:
        // 18 in a tala of 16 beats becomes 2.
        const int bolMatra = int(std::floor(source + kOnBeat)) % tala.beats;
        if (bolMatra < 0)
            return {};
        // A slice that starts between matras plays the filled-in stroke of its matra.
        const bool between = std::abs(source - std::round(source)) > kOnBeat;
        cells[size_t(matra)].push_back(between ? "." : std::string(tala.bols[size_t(bolMatra)]));
    }
    // A matra in which no step begins still gets a mark, so its cell is not blank.
    for (auto& cell : cells)
        if (cell.empty())
            cell.emplace_back("-");
    return cells;
}

} // namespace

std::vector<WrittenRow> WriteCycle(const Tala& tala, const beatmaps::SliceTablesView& tables,
                                   int loops) {
    auto cells = PlayedCells(tala, tables, loops);
    if (cells.empty())
        cells = TheekaCells(tala);
    std::vector<WrittenRow> rows;
    int matra = 1;
    // The matra count runs on from row to row, from 1, so the vibhags' beats together must not
    // exceed the tala's. Vibhags of 4 beats give rows starting at 1, 5, 9 and 13.
    for (const Vibhag& vibhag : tala.vibhags) {
        WrittenRow row{std::string(vibhag.mark), matra, {}};
        for (int b = 0; b < vibhag.beats; ++b, ++matra) {
            std::string text;
            for (const std::string& bol : cells[size_t(matra - 1)])
                text += (text.empty() ? "" : " ") + bol;
            row.cells.push_back(text);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int WrittenCycleHeight(const std::vector<WrittenRow>& rows) {
    return rows.empty() ? 0 : int(rows.size()) * kRowHeight + 2 * kMargin;
}

void DrawWrittenCycle(gfx::Surface& dc, const gfx::Rect& area, const std::vector<WrittenRow>& rows,
                      int heard) {
    dc.FillRect(area, gfx::Brush(kPaper));
    if (rows.empty())
        return;
    // The longest row sets the cell width for all of them, so that columns line up. An area 400
    // wide with 4 cells leaves 400 - 28 - 8 = 364, or 91 a cell.
    size_t widest = 1;
    for (const WrittenRow& row : rows)
        widest = std::max(widest, row.cells.size());
    const int cellWidth =
        std::max(1, (area.right - area.left - kMarkWidth - 2 * kMargin) / int(widest));
    const int fontHeight = std::clamp(kRowHeight - 10, kMinFont, cellWidth / 3);
    const gfx::Font font(kFace, fontHeight, gfx::kFontWeightBold);
    const gfx::Font* previousFont = dc.SelectFont(&font);
    const gfx::Color previousText = dc.SetTextColor(kInk);
    const gfx::Color previousBk = dc.SetBkColor(kPaper);
    const gfx::Brush edge(kCellEdge);
    const gfx::Brush highlight(kHeardCell);
    int y = area.top + kMargin;
    for (const WrittenRow& row : rows) {
        // The last cell of the row before may have left the highlight colour set.
        dc.SetBkColor(kPaper);
        dc.TextOut(area.left + kMargin, y + 4, row.mark);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const int x = area.left + kMargin + kMarkWidth + int(c) * cellWidth;
            // One pixel at the right and one at the bottom are left out of the cell for its edges,
            // so the highlight does not paint over them.
            const gfx::Rect cell{x, y, x + cellWidth - 1, y + kRowHeight - 2};
            // Rows from WriteCycle count from 1, so a heard of 0 matches no cell.
            const bool isHeard = row.firstMatra + int(c) == heard;
            dc.FillRect({cell.left, cell.bottom, cell.right, cell.bottom + 1}, edge);
            dc.FillRect({cell.right, cell.top, cell.right + 1, cell.bottom + 1}, edge);
            if (isHeard)
                dc.FillRect(cell, highlight);
            // The text's background follows the cell's fill, so that the letters do not sit on a
            // patch of paper colour.
            dc.SetBkColor(isHeard ? kHeardCell : kPaper);
            dc.TextOut(x + 3, y + 4, row.cells[c]);
        }
        y += kRowHeight;
    }
    // The surface gets back what it had; the font above all, since the selected one is local and
    // ends with this function.
    dc.SetBkColor(previousBk);
    dc.SetTextColor(previousText);
    dc.SelectFont(previousFont);
}

} // namespace host
