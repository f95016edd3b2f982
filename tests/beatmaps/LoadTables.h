#pragma once

#include "control/OrvexCtrl.h"

#include <string>
#include <vector>

namespace beatmapstest {

// What a sound load does to the tables, without the audio: the URL is stored, the companion
// files are read and the slice tables built.
inline void LoadTables(COrvexCtrl& ctrl, const std::string& url) {
    ctrl.bSliceOrder = 0;
    ctrl.strURL = url;
    ctrl.m_altSoundFilename = url;
    ctrl.ReadCompanionFiles();
    ctrl.ReadAdjustmentFile();
    ctrl.bVariable = ctrl.BuildSliceTables();
}

inline std::vector<float> Prefix(const float* table, size_t count) {
    return std::vector<float>(table, table + count);
}

inline std::vector<uint16_t> Prefix(const uint16_t* table, size_t count) {
    return std::vector<uint16_t>(table, table + count);
}

} // namespace beatmapstest
