#pragma once

// One control for every input of a fuzz run, with the fields a reader leaves for the next
// input set back, so each input runs from the same state.

#include "control/OrvexCtrl.h"

#include <cstdlib>

namespace fuzz {

inline COrvexCtrl& Control() {
    static COrvexCtrl* ctrl = new COrvexCtrl(); // lives as long as the process
    return *ctrl;
}

inline void ResetTables(COrvexCtrl& ctrl) {
    for (int k = 0; k < COrvexCtrl::kMapEntries; ++k) {
        ctrl.BeatMap[k] = 0.0f;
        ctrl.AltBeatMap[k] = 0.0f;
        ctrl.SliceOrder[k] = uint16_t(k);
        ctrl.AdjustIndex[k] = 0;
        ctrl.AdjustValue[k] = 0.0f;
        ctrl.SliceGrid[k] = 0.0f;
        ctrl.SliceStarts[k] = 0.0f;
    }
    ctrl.BeatMap[1] = 1.0f;
    ctrl.bSliceOrder = 0;
    ctrl.nSnapDivisions = 1;
    ctrl.fSnapThreshold = 0.0f;
    ctrl.nAdjustScale = 0;
    ctrl.nAdjustLast = 0;
    ctrl.nLoops = 1;
    ctrl.nLoopCount = 4;
    ctrl.nSourceBytes = 0;
    ctrl.fMaxSpeed = 1.0f;
    ctrl.m_altSoundFilename = "/sounds/teen.wav";
}

// The tables' own promises, whatever the input.
inline void CheckTables(const COrvexCtrl& ctrl) {
    if (ctrl.nGridSteps >= COrvexCtrl::kMapEntries || ctrl.nSourceSlices >= COrvexCtrl::kMapEntries)
        std::abort();
    if (!(ctrl.SliceStarts[ctrl.nSourceSlices] >= 1.0f))
        std::abort();
}

} // namespace fuzz
