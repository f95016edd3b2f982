// A MIDI beat map of any bytes, then the slice tables built from it with snapping and with
// adjustment.

#include "tests/fuzz/FuzzControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COrvexCtrl& ctrl = fuzz::Control();
    fuzz::ResetTables(ctrl);
    const auto status = ctrl.ReadBeatMapBytes({data, size}, ctrl.BeatMap);
    if (status == COrvexCtrl::CompanionStatus::Read && ctrl.BeatMap[0] != 0.0f)
        std::abort();

    ctrl.nSnapDivisions = 2;
    ctrl.fSnapThreshold = 1.0f;
    ctrl.BuildSliceTables();
    fuzz::CheckTables(ctrl);

    ctrl.fSnapThreshold = 0.0f;
    ctrl.nAdjustScale = 100;
    ctrl.nAdjustLast = 2;
    ctrl.AdjustIndex[1] = 2;
    ctrl.AdjustValue[1] = 30.0f;
    ctrl.AdjustIndex[2] = 6;
    ctrl.AdjustValue[2] = 80.0f;
    ctrl.BuildSliceTables();
    fuzz::CheckTables(ctrl);
    return 0;
}
