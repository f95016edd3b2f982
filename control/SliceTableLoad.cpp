// The record's slice-table members: the tables are built from the record's maps and settings by
// the pure construction of beatmaps/ and copied in.

#include "control/OrvexCtrl.h"

BOOL COrvexCtrl::BuildSliceTables() {
    propSpeedCurrent.store(propSpeed);
    beatmaps::SoundLoad load = SoundLoadNow();
    beatmaps::RebuildSliceTables(load, nLoops, nLoopCount);
    // Whether the sound is variable is the caller's to set from the result.
    const BOOL variable = bVariable;
    Install(load.tables);
    bVariable = variable;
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
