#include "hosts/orvex-host/BeatMapReadBack.h"

#include "control/OrvexCtrl.h"

#include <memory>

namespace host {

namespace {

std::vector<float> UpToEnd(const float* map) {
    std::vector<float> entries;
    for (int k = 0; k < COrvexCtrl::kMapEntries; ++k) {
        entries.push_back(map[k]);
        if (map[k] >= 1.0f)
            break;
    }
    return entries;
}

} // namespace

std::optional<std::vector<float>> ReadBeatMapAsControl(std::span<const uint8_t> bytes) {
    auto ctrl = std::make_unique<COrvexCtrl>();
    if (ctrl->ReadBeatMapBytes(bytes, ctrl->BeatMap) != COrvexCtrl::CompanionStatus::Read)
        return std::nullopt;
    return UpToEnd(ctrl->BeatMap);
}

std::optional<std::vector<float>> InspectedBeatMap(const std::string& sound) {
    auto ctrl = std::make_unique<COrvexCtrl>();
    ctrl->strURL = sound;
    ctrl->m_altSoundFilename = sound;
    ctrl->ReadCompanionFiles();
    if (ctrl->companionReport.xpp.status != COrvexCtrl::CompanionStatus::Read)
        return std::nullopt;
    return UpToEnd(ctrl->BeatMap);
}

} // namespace host
