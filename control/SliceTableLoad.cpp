// The record's slice-table members: the tables are built from the record's maps and settings by
// the pure construction of beatmaps/ and copied in.

#include "control/OrvexCtrl.h"

BOOL COrvexCtrl::BuildSliceTables() {
    propSpeedCurrent.store(propSpeed);
    beatmaps::SoundLoad load = SoundLoadNow();
    beatmaps::RebuildSliceTables(load, nLoops, nLoopCount);
    TakeSliceTables(load.tables);
    // The sequencer's first advance wraps to step 0.
    nCurrentStep.store(uint16_t(nGridSteps - 1));
    return load.tables.bVariable;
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
