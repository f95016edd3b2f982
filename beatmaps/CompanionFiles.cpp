// Finding a sound's companion files and reading them in their fixed order.

#include "control/OrvexCtrl.h"

namespace {
constexpr size_t kExtensionLength = 3;
} // namespace

std::string COrvexCtrl::CompanionBase() const {
    // The URL ends in a three-letter extension, so the dot stays in the base.
    if (strURL.size() < kExtensionLength)
        return std::string();
    return strURL.substr(0, strURL.size() - kExtensionLength);
}

void COrvexCtrl::ReadCompanionFiles() {
    nSourceBytes = 0;
    BeatMap[0] = 0.0f;

    const std::string base = CompanionBase();
    companionReport = CompanionReport{};
    companionReport.xpp.path = base + "xpp";
    companionReport.mid.path = base + "mid";
    companionReport.xp2.path = base + "xp2";
    companionReport.xp3.path = base + "xp3";

    // Opens one MIDI map and reads it; false when the map is to count as absent (it did not
    // open, or it holds no note-on after time 0).
    auto readMap = [this](CompanionFileReport& report, float* map, bool primary) {
        framework::File file;
        if (!file.Open(report.path)) {
            report.status = CompanionStatus::Absent;
            return false;
        }
        report.bytes = file.GetLength();
        // A primary map that is kept starts the slice order afresh, read or rejected alike.
        // ReadBeatMapFile touches only the map, so doing this after it changes nothing else.
        report.status = ReadBeatMapFile(file, map);
        if (report.status == CompanionStatus::NoBeats)
            return false;
        if (primary) {
            for (int k = 0; k < kMapEntries; ++k)
                SliceOrder[k] = uint16_t(k);
            bSliceOrder = 0;
        }
        return true;
    };

    if (!readMap(companionReport.xpp, BeatMap, true) &&
        !readMap(companionReport.mid, BeatMap, true)) {
        // One slice over the whole sound.
        BeatMap[1] = 1.0f;
        return;
    }
    if (!readMap(companionReport.xp2, AltBeatMap, false))
        return;

    framework::File orderFile;
    if (!orderFile.Open(companionReport.xp3.path)) {
        companionReport.xp3.status = CompanionStatus::Absent;
        return;
    }
    companionReport.xp3.bytes = orderFile.GetLength();
    ReadSliceOrderFile(orderFile, SliceOrder);
    companionReport.xp3.status = CompanionStatus::Read;
    bSliceOrder = 1;
}
