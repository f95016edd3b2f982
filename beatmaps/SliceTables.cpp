// The tables playback uses, built from the beat maps once per load: where each source slice
// starts in the sound, and when each play step begins in the loop (snapped or adjusted as the
// adjustment file asks).

#include "beatmaps/SliceTables.h"

#include <algorithm>
#include <cmath>

namespace beatmaps {

namespace {

// The snap pass's work tables are indexed by division number up to N + 1.
constexpr int kMaxSnapDivisions = 254;
constexpr int kSnapTableEntries = 256;

// Copies `source` up to and including its first entry of 1.0 or more and returns that entry's
// index. A map without such an entry in its table (left by a rejected file, or never read)
// counts as the default map of one slice.
uint16_t CopyMap(std::span<const float, kMapEntries> source,
                 std::array<float, kMapEntries>& target) {
    for (int k = 0; k < kMapEntries; ++k) {
        if (source[k] >= 1.0f) {
            for (int i = 0; i <= k; ++i)
                target[i] = source[i];
            return uint16_t(k);
        }
    }
    target[0] = 0.0f;
    target[1] = 1.0f;
    return 1;
}

// ⌊P⌋ + 1 as a division number, kept inside the work tables for positions that no valid map
// gives (negative, past the end of the pass, not a number).
int DivisionAfter(double P, int N) {
    if (!(P >= 0.0))
        return 1;
    if (P >= double(N))
        return N + 1;
    return int(P) + 1;
}

} // namespace

SliceTables BuildSliceTables(const SliceTableSources& in) {
    SliceTables t;
    std::copy(in.SliceStarts.begin(), in.SliceStarts.end(), t.SliceStarts.begin());
    std::copy(in.SliceGrid.begin(), in.SliceGrid.end(), t.SliceGrid.begin());
    std::copy(in.SliceOrder.begin(), in.SliceOrder.end(), t.SliceOrder.begin());
    t.nSourceBytes = in.nSourceBytes;
    t.fMaxSpeed = in.fMaxSpeed;
    t.bSliceOrder = in.bSliceOrder;

    // Only the timing moves; where a slice starts in the sound never does.
    t.nSourceSlices = CopyMap(in.BeatMap, t.SliceStarts);
    t.nGridSteps = CopyMap(in.bSliceOrder == 1 ? in.AltBeatMap : in.BeatMap, t.SliceGrid);
    auto& SliceGrid = t.SliceGrid;
    const uint16_t nGridSteps = t.nGridSteps;
    const AdjustmentReading& a = in.adjustment;
    const float fSnapThreshold = a.fSnapThreshold;
    const uint16_t nAdjustScale = a.nAdjustScale;
    const uint16_t nAdjustLast = a.nAdjustLast;
    const auto& AdjustIndex = a.AdjustIndex;
    const auto& AdjustValue = a.AdjustValue;

    // The product is a 32-bit integer, wrapping like one.
    const int32_t N = int32_t(uint32_t(int64_t(a.nSnapDivisions) * in.nLoops * in.nLoopCount));
    if (fSnapThreshold != 0.0f && N >= 1 && N <= kMaxSnapDivisions) {
        const double g = 1.0 / N;
        uint16_t Owner[kSnapTableEntries] = {};
        float Corr[kSnapTableEntries] = {};
        float prev = -1.0f;
        int n = 1;

        // Pair the entries with the divisions in order, roughly one entry a division.
        for (int j = 1; j <= nGridSteps; ++j) {
            const double P = SliceGrid[j] / g;
            const double u = P - n;
            const float v = float(u);
            // The next entry lies past division n and farther from it than this one: this
            // entry takes division n even when it is early. (j < nGridSteps when the first
            // test holds, so j + 1 is inside the table.)
            bool F = SliceGrid[j] < 1.0f && SliceGrid[j + 1] < 1.0f;
            if (F) {
                const double w = SliceGrid[j + 1] / g - n;
                F = w >= 0 && w > -v;
            }
            if (v >= 0 || F) {
                Corr[n] = -v;
                Owner[n] = uint16_t(j);
                // The previous entry was early and nearer: it keeps the division.
                if (prev < 0 && v > -prev) {
                    Corr[n] = -prev;
                    Owner[n] = uint16_t(j - 1);
                }
                if (std::fabs(Corr[n]) > fSnapThreshold)
                    Corr[n] = 0.0f;
            }
            prev = v;
            if (u >= 1) {
                // Late by a division or more: the entry also owns the next division.
                Owner[n + 1] = uint16_t(j);
                Corr[n + 1] = float(1 - v);
                if (std::fabs(1 - v) > fSnapThreshold)
                    Corr[n + 1] = 0.0f;
            }
            n = F ? n + 1 : DivisionAfter(P, N);
            if (SliceGrid[j] >= 1.0f)
                break;
        }
        const int nEnd = n;

        // An entry without a division of its own travels with the next snapped entry.
        int i = 1;
        for (int j = 1; j <= nGridSteps; ++j) {
            while (Owner[i] < j && i < nEnd)
                ++i;
            const double moved = SliceGrid[j] + double(Corr[i]) * g;
            SliceGrid[j] = float(moved);
            if (moved >= 1.0)
                break;
        }
    }

    if (nAdjustScale != 0) {
        // Pair 0 never takes part; each named entry goes to its value and drags the entries
        // before it, back to the previous named one, by the same amount.
        int i = 1;
        for (int j = 1; j <= nGridSteps; ++j) {
            while (AdjustIndex[i] < j && i < nAdjustLast)
                ++i;
            double d = 0.0;
            // A step number outside the grid table names no entry: it moves nothing.
            if (AdjustValue[i] != 0.0f && AdjustIndex[i] < kMapEntries)
                d = double(AdjustValue[i]) / nAdjustScale - SliceGrid[AdjustIndex[i]];
            const double moved = SliceGrid[j] + d;
            SliceGrid[j] = float(moved);
            if (moved >= 1.0)
                break;
        }
    }

    t.bVariable = nGridSteps > 1 ? 1 : 0;
    return t;
}

} // namespace beatmaps
