#pragma once

// The display's position: where on the time axis of SliceGrid the heard sound stands.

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

} // namespace beatmaps
