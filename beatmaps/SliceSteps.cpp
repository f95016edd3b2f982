// The slice sequencer's arithmetic over the slice tables.

#include "beatmaps/SliceSteps.h"

#include "beatmaps/Truncate.h"

namespace beatmaps {

uint16_t NextStep(const SliceTablesView& t, uint16_t current) {
    // The grid's entry nGridSteps is the end of the pass, not a step: with 16 steps, 15 is
    // followed by 0.
    return int(current) >= int(t.nGridSteps) - 1 ? 0 : uint16_t(current + 1);
}

uint16_t PlayedSlice(const SliceTablesView& t, uint16_t step) {
    const uint16_t k = t.SliceOrder[step < kMapEntries ? step : 0];
    return k < t.nSourceSlices && k < kMapEntries ? k : 0;
}

float PlayingSpeed(const SliceTablesView& t, float speed) {
    if (!t.bVariable)
        return 1.0f;
    // NaN fails this comparison, so it gets the floor too.
    return speed >= kMinSpeedFactor ? speed : kMinSpeedFactor;
}

bool AboveCap(const SliceTablesView& t, float speed) {
    return t.bSliceOrder && speed > t.fMaxSpeed;
}

int64_t SliceStartByte(const SliceTablesView& t, uint16_t slice) {
    // The count goes through a 32-bit float, as in StartInPass, so that both turn one fraction
    // into the same byte.
    const float L = float(t.nSourceBytes);
    return Truncate<int64_t>(double(t.SliceStarts[slice < kMapEntries ? slice : 0]) * double(L));
}

int64_t StepEndByte(const SliceTablesView& t, uint16_t step, int64_t start, double factor) {
    const uint16_t q = step < kMapEntries ? step : 0;
    // The table's last entry has no next one, so its length is 0. Otherwise a step from 0.25 to
    // 0.5 of a 160000-byte pass lasts 40000 bytes, or 60000 at factor 1.5.
    const int next = q + 1 < kMapEntries ? q + 1 : q;
    const double length = double(t.SliceGrid[size_t(next)]) - double(t.SliceGrid[q]);
    return Truncate<int64_t>(factor * length * double(t.nLoopBytes) + double(start));
}

StartPoint StartInPass(const SliceTablesView& t, double s, short loops, bool atStepStart,
                       double factor) {
    const double Z = s / double(loops);
    // Kept below the table size because q can reach steps itself and index the grid there.
    const int steps = t.nGridSteps < kMapEntries ? t.nGridSteps : kMapEntries - 1;
    int q = 0;
    if (Z > double(t.SliceGrid[0])) {
        while (q < steps) {
            ++q;
            if (!(Z > double(t.SliceGrid[size_t(q)])))
                break;
        }
    }

    double f = 0.0;
    if (atStepStart) {
        // A click in the last beat starts the next pass.
        if (q >= steps)
            q = 0;
        f = double(t.SliceStarts[PlayedSlice(t, uint16_t(q))]);
    } else {
        // The search stopped at the entry that ends the step: with entries 0, 0.25 and 0.5, a Z of
        // 0.3 stops at 2 and lies 0.05 into step 1.
        if (q > 0)
            --q;
        f = factor * (Z - double(t.SliceGrid[size_t(q)])) +
            double(t.SliceStarts[PlayedSlice(t, uint16_t(q))]);
    }
    StartPoint start;
    start.step = uint16_t(q);
    start.jump = SliceStartByte(t, PlayedSlice(t, start.step));
    start.at = Truncate<int64_t>(f * double(float(t.nSourceBytes)));
    return start;
}

} // namespace beatmaps
