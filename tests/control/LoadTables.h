#pragma once

#include "control/OrvexCtrl.h"

#include <string>
#include <vector>

namespace beatmapstest {

// What a sound load does to the record's tables, without the audio: the URL is stored, and the
// load's own table step hands it to the loader and takes its value in.
inline void LoadTables(COrvexCtrl& ctrl, const std::string& url) {
    ctrl.strURL = url;
    ctrl.LoadSliceTables();
}

inline std::vector<float> Prefix(const float* table, size_t count) {
    return std::vector<float>(table, table + count);
}

inline std::vector<uint16_t> Prefix(const uint16_t* table, size_t count) {
    return std::vector<uint16_t>(table, table + count);
}

} // namespace beatmapstest
