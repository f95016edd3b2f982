/*
 * Gives the beat map as a control would hold it, either from MIDI bytes in memory or from a
 * sound's companion files on disk. Both ways end in the same cut, so their results can be checked
 * against one list of beats.
 */
#include "hosts/orvex-host/BeatMapReadBack.h"

#include "beatmaps/BeatMapFile.h"
#include "control/OrvexCtrl.h"

#include <algorithm>

#include <memory>

namespace host {

namespace {

// The entry that reaches 1.0 is kept as the last one: 0, 0.5, 1, 0 gives three entries. A map that
// never reaches it comes back at its full kMapEntries.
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
    const beatmaps::BeatMapReading reading = beatmaps::ReadBeatMap(bytes);
    if (reading.status != beatmaps::ReadStatus::Read)
        return std::nullopt;
    // The entries read go over a new control's map (0, 1, then zeros), as a load copies them in.
    float map[COrvexCtrl::kMapEntries] = {0.0f, 1.0f};
    std::copy_n(reading.map.begin(), reading.nEntries, map);
    return UpToEnd(map);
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
