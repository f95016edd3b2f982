// An adjustment file of any bytes, then the slice tables of a slightly uneven grid built with
// what it asked for.

#include "tests/fuzz/FuzzControl.h"

namespace {
constexpr float kGrid[] = {0.0f, 0.117f, 0.25f, 0.38f, 0.5f, 0.61f, 0.75f, 0.876f, 1.0f};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COrvexCtrl& ctrl = fuzz::Control();
    fuzz::ResetTables(ctrl);
    ctrl.ReadAdjustmentBytes({data, size});
    if (ctrl.nAdjustLast >= COrvexCtrl::kMapEntries)
        std::abort();
    for (size_t k = 0; k < std::size(kGrid); ++k)
        ctrl.BeatMap[k] = kGrid[k];
    ctrl.BuildSliceTables();
    fuzz::CheckTables(ctrl);
    return 0;
}
