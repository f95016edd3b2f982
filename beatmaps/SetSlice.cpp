// SetSlice: one entry of the primary beat map, for a host that supplies the map itself. The
// tables are built from it only at the next load.

#include "control/OrvexCtrl.h"

void COrvexCtrl::SetSlice(float value, short index) {
    if (index >= 0 && index < kMapEntries)
        BeatMap[index] = value;
}
