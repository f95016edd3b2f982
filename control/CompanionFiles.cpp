// The record's companion-file members: each opens its file, hands the bytes to the pure reader
// of beatmaps/ and copies what it read into the record.

#include "control/OrvexCtrl.h"

#include "beatmaps/AdjustmentFile.h"
#include "beatmaps/BeatMapFile.h"
#include "beatmaps/SliceOrderFile.h"

#include <algorithm>

namespace {
constexpr size_t kExtensionLength = 3;

// What the report says of a companion file that did not open; the lookup treats both alike.
COrvexCtrl::CompanionStatus NotOpened(const std::string& path) {
    return framework::File::Missing(path) ? COrvexCtrl::CompanionStatus::Absent
                                          : COrvexCtrl::CompanionStatus::Unreadable;
}
} // namespace

std::string COrvexCtrl::CompanionBase() const {
    // The URL ends in a three-letter extension, so the dot stays in the base.
    if (strURL.size() < kExtensionLength)
        return std::string();
    return strURL.substr(0, strURL.size() - kExtensionLength);
}

COrvexCtrl::CompanionStatus COrvexCtrl::ReadBeatMapFile(framework::File& file, float* map) {
    const std::vector<uint8_t> bytes = file.ReadAll();
    file.Close();
    const beatmaps::BeatMapReading reading = beatmaps::ReadBeatMap(bytes);
    std::copy_n(reading.map.begin(), reading.nEntries, map);
    return reading.status;
}

void COrvexCtrl::ReadSliceOrderFile(framework::File& file, uint16_t* order) {
    const std::vector<uint8_t> bytes = file.ReadAll();
    file.Close();
    const beatmaps::SliceOrderReading reading = beatmaps::ReadSliceOrder(bytes);
    std::copy(reading.order.begin(), reading.order.end(), order);
    if (reading.soundName)
        m_altSoundFilename = beatmaps::OtherSoundPath(m_altSoundFilename, *reading.soundName);
    if (reading.nSourceBytes)
        nSourceBytes = *reading.nSourceBytes;
    if (reading.fMaxSpeed)
        fMaxSpeed = *reading.fMaxSpeed;
}

void COrvexCtrl::ReadAdjustmentFile() {
    const beatmaps::AdjustmentReading defaults;
    nSnapDivisions = defaults.nSnapDivisions;
    fSnapThreshold = defaults.fSnapThreshold;
    nAdjustScale = defaults.nAdjustScale;
    nAdjustLast = defaults.nAdjustLast;

    CompanionFileReport& report = companionReport.xpa;
    report = CompanionFileReport{};
    report.path = CompanionBase() + "xpa";
    framework::File file;
    if (!file.Open(report.path)) {
        report.status = NotOpened(report.path);
        return;
    }
    report.bytes = file.GetLength();
    const std::vector<uint8_t> bytes = file.ReadAll();
    file.Close();
    const beatmaps::AdjustmentReading reading = beatmaps::ReadAdjustment(bytes);
    nSnapDivisions = reading.nSnapDivisions;
    fSnapThreshold = reading.fSnapThreshold;
    nAdjustScale = reading.nAdjustScale;
    nAdjustLast = reading.nAdjustLast;
    std::copy(reading.AdjustIndex.begin(), reading.AdjustIndex.end(), AdjustIndex);
    for (size_t k = 0; k < reading.AdjustValue.size(); ++k) {
        if (reading.valueGiven.test(k))
            AdjustValue[k] = reading.AdjustValue[k];
    }
    report.status = reading.status;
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
    // open, whatever the reason, or it holds no note-on after time 0).
    auto readMap = [this](CompanionFileReport& report, float* map, bool primary) {
        framework::File file;
        if (!file.Open(report.path)) {
            report.status = NotOpened(report.path);
            return false;
        }
        report.bytes = file.GetLength();
        // A primary map that is kept starts the slice order afresh, read or rejected alike.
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
        companionReport.xp3.status = NotOpened(companionReport.xp3.path);
        return;
    }
    companionReport.xp3.bytes = orderFile.GetLength();
    ReadSliceOrderFile(orderFile, SliceOrder);
    companionReport.xp3.status = CompanionStatus::Read;
    bSliceOrder = 1;
}
