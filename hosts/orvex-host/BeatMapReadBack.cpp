#include "hosts/orvex-host/BeatMapReadBack.h"

#include "beatmaps/BeatMapFile.h"
#include "beatmaps/CompanionLoad.h"
#include "playback/CompanionFileOpener.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

std::vector<float> UpToEnd(const std::array<float, beatmaps::kMapEntries>& map) {
    std::vector<float> entries;
    for (int k = 0; k < beatmaps::kMapEntries; ++k) {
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
    std::array<float, beatmaps::kMapEntries> map = {0.0f, 1.0f};
    std::copy_n(reading.map.begin(), reading.nEntries, map.begin());
    return UpToEnd(map);
}

std::optional<std::vector<float>> InspectedBeatMap(const std::string& sound) {
    // The cycle's shape does not enter the maps read.
    const beatmaps::SoundLoad load =
        beatmaps::LoadSound(sound, 1, 16, beatmaps::NothingLoaded(), playback::OpenCompanionFile);
    if (load.report.xpp.status != beatmaps::ReadStatus::Read)
        return std::nullopt;
    return UpToEnd(load.readings.BeatMap);
}

} // namespace host
