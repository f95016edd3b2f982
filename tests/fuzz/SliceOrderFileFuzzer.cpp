// A slice order file of any bytes.

#include "tests/fuzz/FuzzControl.h"

namespace {
constexpr size_t kFolderLength = sizeof("/sounds/") - 1;
constexpr size_t kLongestPath = kFolderLength + 127 + sizeof(".wav") - 1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COrvexCtrl& ctrl = fuzz::Control();
    fuzz::ResetTables(ctrl);
    ctrl.ReadSliceOrderBytes({data, size}, ctrl.SliceOrder);
    if (ctrl.m_altSoundFilename.size() > kLongestPath)
        std::abort();
    return 0;
}
