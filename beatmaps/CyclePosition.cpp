// The display's position over the slice tables.

#include "beatmaps/CyclePosition.h"

#include "beatmaps/SliceSteps.h"

namespace beatmaps {

namespace {

// The last index of a table of `entries` at or below `last`.
int InTable(int last, int entries) {
    return last < entries ? last : entries - 1;
}

} // namespace

double GridPosition(const SliceTablesView& t, double b, double factor, bool orderAware,
                    OrderCursor& cursor) {
    if (orderAware) {
        uint16_t& pos = cursor.DisplayOrderPos;
        // A step back in the sound means the sequencer jumped to an earlier slice: the next
        // play step is sounding.
        if (b < double(cursor.LastDrawnPos))
            ++pos;
        cursor.LastDrawnPos = float(b);

        int j = InTable(t.nSourceSlices, kMapEntries);
        while (j > 0 && b < double(t.SliceStarts[size_t(j)]))
            --j;

        const int lastStep = InTable(t.nGridSteps, kMapEntries);
        if (pos > lastStep) {
            pos = 0;
        } else {
            // Compared with the slice that step plays, so a step whose slice the map does not
            // have is found where it is heard (as slice 0).
            while (PlayedSlice(t, pos) != j) {
                ++pos;
                if (pos > lastStep)
                    break;
            }
            if (pos > lastStep)
                pos = 0;
        }
        const float offset = float(b - double(t.SliceStarts[size_t(j)]));
        return double(t.SliceGrid[pos]) + double(offset) / factor;
    }
    int i = InTable(t.nGridSteps, kMapEntries);
    while (i > 0 && b < double(t.SliceGrid[size_t(i)]))
        --i;
    const float offset = float(b - double(t.SliceGrid[size_t(i)]));
    return double(t.SliceGrid[size_t(i)]) + double(offset) / factor;
}

} // namespace beatmaps
