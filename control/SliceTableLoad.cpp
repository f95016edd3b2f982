// The record's slice-table members: the tables are built from the record's maps and settings by
// the pure construction of beatmaps/ and copied in whole.

#include "control/OrvexCtrl.h"

#include "beatmaps/AdjustmentFile.h"

#include <algorithm>

BOOL COrvexCtrl::BuildSliceTables() {
    propSpeedCurrent.store(propSpeed);

    beatmaps::AdjustmentReading adjustment;
    adjustment.nSnapDivisions = nSnapDivisions;
    adjustment.fSnapThreshold = fSnapThreshold;
    adjustment.nAdjustScale = nAdjustScale;
    adjustment.nAdjustLast = nAdjustLast;
    std::copy(std::begin(AdjustIndex), std::end(AdjustIndex), adjustment.AdjustIndex.begin());
    std::copy(std::begin(AdjustValue), std::end(AdjustValue), adjustment.AdjustValue.begin());

    const beatmaps::SliceTables tables = beatmaps::BuildSliceTables({
        .SliceStarts = SliceStarts,
        .SliceGrid = SliceGrid,
        .BeatMap = BeatMap,
        .AltBeatMap = AltBeatMap,
        .SliceOrder = SliceOrder,
        .bSliceOrder = bSliceOrder,
        .nSourceBytes = nSourceBytes,
        .fMaxSpeed = fMaxSpeed,
        .adjustment = adjustment,
        .nLoops = nLoops,
        .nLoopCount = nLoopCount,
    });
    std::copy(tables.SliceStarts.begin(), tables.SliceStarts.end(), SliceStarts);
    std::copy(tables.SliceGrid.begin(), tables.SliceGrid.end(), SliceGrid);
    nSourceSlices = tables.nSourceSlices;
    nGridSteps = tables.nGridSteps;

    // The sequencer's first advance wraps to step 0.
    nCurrentStep.store(uint16_t(nGridSteps - 1));
    return tables.bVariable;
}

void COrvexCtrl::SetSlice(float value, short index) {
    // The tables are built from the map only at the next load.
    if (index >= 0 && index < kMapEntries)
        BeatMap[index] = value;
}

VARIANT_BOOL COrvexCtrl::IsVariable() {
    return bVariable == 1 ? framework::kVariantTrue : framework::kVariantFalse;
}

beatmaps::SliceTablesView COrvexCtrl::Tables() const {
    return beatmaps::SliceTablesView(SliceStarts, SliceGrid, SliceOrder, nSourceSlices, nGridSteps,
                                     nSourceBytes, nLoopBytes, fMaxSpeed, bSliceOrder, bVariable);
}
