#pragma once

// The display's position: where on the time axis of SliceGrid the heard sound stands, and where
// in its cycle that is.

#include "beatmaps/SliceTables.h"

#include <cstdint>

namespace beatmaps {

// The display's own cursor into SliceOrder and the position it saw at the previous draw.
struct OrderCursor {
    uint16_t DisplayOrderPos = 0;
    float LastDrawnPos = 0.0f;
};

// The grid position of sound fraction `b` at speed factor `factor` (never 0). The order-aware
// form follows the play steps through `cursor`; the plain one finds the step on the grid.
double GridPosition(const SliceTablesView& t, double b, double factor, bool orderAware,
                    OrderCursor& cursor);

// The one cycle wrap: where in its cycle a position of `cycles` cycles stands, the fraction of
// the cycle in (0, 1] (a whole number of cycles stands at 1, the cycle's end); a position at or
// before the start (0 or below) as it is; 0 for no position (not finite). Exact: it subtracts
// whole cycles, so a large position wraps to the same bits as a small one.
double CycleFraction(double cycles);

} // namespace beatmaps
