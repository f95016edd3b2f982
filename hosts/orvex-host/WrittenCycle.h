#pragma once

// The cycle written out as a student copies it from a teacher: a row a vibhag, its mark (X, 2,
// 0, 3) at the row's start, a cell a matra with the bols heard in it. For a variation the bols
// are those of the slices it plays, in the order it plays them.

#include "beatmaps/SliceTables.h"
#include "hosts/orvex-host/Talas.h"
#include "platform/gfx/Rect.h"

#include <string>
#include <vector>

namespace gfx {
class Surface;
}

namespace host {

struct WrittenRow {
    std::string mark;
    int firstMatra = 1;             // of the row's first cell
    std::vector<std::string> cells; // one a matra: its bols, a space between
};

// The rows of `tala` as the tables play it: each matra's cell holds the bols of the slices of
// the steps that begin in it (the slice's own matra's bol; a second stroke in a matra, as in
// dugun, is written after the first). The theka's bols when the tables do not fit the tala.
std::vector<WrittenRow> WriteCycle(const Tala& tala, const beatmaps::SliceTablesView& tables,
                                   int loops);

// The rows in `area`, the cell of matra `heard` (1-based; 0 = none) highlighted.
void DrawWrittenCycle(gfx::Surface& dc, const gfx::Rect& area, const std::vector<WrittenRow>& rows,
                      int heard);

// The height the rows take in the window.
int WrittenCycleHeight(const std::vector<WrittenRow>& rows);

} // namespace host
