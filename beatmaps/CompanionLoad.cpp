// The load of a sound's companion files over bytes.

#include "beatmaps/CompanionLoad.h"

#include "beatmaps/BeatMapFile.h"
#include "beatmaps/SliceOrderFile.h"

#include <algorithm>

namespace beatmaps {
namespace {

constexpr size_t kExtensionLength = 3;

// Opens the file `report` names; false, its status noted, when it did not open.
bool Open(const CompanionOpener& open, CompanionFileReport& report, CompanionFile& found) {
    found = open(report.path);
    if (found.status != ReadStatus::Read) {
        report.status = found.status;
        return false;
    }
    report.bytes = found.length;
    return true;
}

} // namespace

void LoadCompanionFiles(const std::string& base, const CompanionOpener& open,
                        CompanionTables& tables, CompanionReport& report) {
    tables.nSourceBytes = 0;
    tables.BeatMap[0] = 0.0f;
    report = CompanionReport{};
    report.xpp.path = base + "xpp";
    report.mid.path = base + "mid";
    report.xp2.path = base + "xp2";
    report.xp3.path = base + "xp3";

    // Opens one MIDI map and reads it; false when the map is to count as absent (it did not
    // open, whatever the reason, or it holds no note-on after time 0).
    auto readMap = [&](CompanionFileReport& file, std::array<float, kMapEntries>& map,
                       bool primary) {
        CompanionFile found;
        if (!Open(open, file, found))
            return false;
        const BeatMapReading reading = ReadBeatMap(found.bytes);
        std::copy_n(reading.map.begin(), reading.nEntries, map.begin());
        file.status = reading.status;
        if (file.status == ReadStatus::NoBeats)
            return false;
        // A primary map that is kept starts the slice order afresh, read or rejected alike.
        if (primary) {
            for (int k = 0; k < kMapEntries; ++k)
                tables.SliceOrder[size_t(k)] = uint16_t(k);
            tables.bSliceOrder = false;
        }
        return true;
    };

    if (!readMap(report.xpp, tables.BeatMap, true) && !readMap(report.mid, tables.BeatMap, true)) {
        // One slice over the whole sound.
        tables.BeatMap[1] = 1.0f;
        return;
    }
    if (!readMap(report.xp2, tables.AltBeatMap, false))
        return;

    CompanionFile order;
    if (!Open(open, report.xp3, order))
        return;
    const SliceOrderReading reading = ReadSliceOrder(order.bytes);
    tables.SliceOrder = reading.order;
    if (reading.soundName)
        tables.altSoundFilename = OtherSoundPath(tables.altSoundFilename, *reading.soundName);
    if (reading.nSourceBytes)
        tables.nSourceBytes = *reading.nSourceBytes;
    if (reading.fMaxSpeed)
        tables.fMaxSpeed = *reading.fMaxSpeed;
    report.xp3.status = ReadStatus::Read;
    tables.bSliceOrder = true;
}

void LoadAdjustmentFile(const std::string& base, const CompanionOpener& open,
                        CompanionTables& tables, CompanionReport& report) {
    AdjustmentReading& kept = tables.adjustment;
    const AdjustmentReading defaults;
    kept.nSnapDivisions = defaults.nSnapDivisions;
    kept.fSnapThreshold = defaults.fSnapThreshold;
    kept.nAdjustScale = defaults.nAdjustScale;
    kept.nAdjustLast = defaults.nAdjustLast;

    report.xpa = CompanionFileReport{};
    report.xpa.path = base + "xpa";
    CompanionFile found;
    if (!Open(open, report.xpa, found))
        return;
    const AdjustmentReading reading = ReadAdjustment(found.bytes);
    kept.nSnapDivisions = reading.nSnapDivisions;
    kept.fSnapThreshold = reading.fSnapThreshold;
    kept.nAdjustScale = reading.nAdjustScale;
    kept.nAdjustLast = reading.nAdjustLast;
    kept.AdjustIndex = reading.AdjustIndex;
    for (size_t k = 0; k < reading.AdjustValue.size(); ++k)
        if (reading.valueGiven.test(k))
            kept.AdjustValue[k] = reading.AdjustValue[k];
    report.xpa.status = reading.status;
}

SoundLoad NothingLoaded() {
    SoundLoad load;
    load.readings.BeatMap[1] = 1.0f;
    for (int k = 0; k < kMapEntries; ++k)
        load.readings.SliceOrder[size_t(k)] = uint16_t(k);
    load.readings.nSourceBytes = 10000;
    // A control takes its snap divisions from its first adjustment lookup.
    load.readings.adjustment.nSnapDivisions = 0;
    load.tables.SliceOrder = load.readings.SliceOrder;
    load.tables.nSourceSlices = 20;
    load.tables.nGridSteps = 20;
    load.tables.nSourceBytes = load.readings.nSourceBytes;
    load.tables.nLoopBytes = 10000;
    return load;
}

void RebuildSliceTables(SoundLoad& load, int64_t nLoops, int64_t nLoopCount) {
    const CompanionTables& r = load.readings;
    // The stream's length is not the companion files': it stays until the stream is made.
    const int64_t loopBytes = load.tables.nLoopBytes;
    load.tables = BuildSliceTables({
        .SliceStarts = load.tables.SliceStarts,
        .SliceGrid = load.tables.SliceGrid,
        .BeatMap = r.BeatMap,
        .AltBeatMap = r.AltBeatMap,
        .SliceOrder = r.SliceOrder,
        .bSliceOrder = r.bSliceOrder ? 1 : 0,
        .nSourceBytes = r.nSourceBytes,
        .fMaxSpeed = r.fMaxSpeed,
        .adjustment = r.adjustment,
        .nLoops = nLoops,
        .nLoopCount = nLoopCount,
    });
    load.tables.nLoopBytes = loopBytes;
}

SoundLoad LoadSound(const std::string& url, int64_t nLoops, int64_t nLoopCount, SoundLoad load,
                    const CompanionOpener& open) {
    load.readings.altSoundFilename = url;
    if (url.size() < kExtensionLength + 1)
        return load;
    // The URL ends in a three-letter extension, so the dot stays in the base.
    const std::string base = url.substr(0, url.size() - kExtensionLength);
    load.readings.bSliceOrder = false;
    LoadCompanionFiles(base, open, load.readings, load.report);
    LoadAdjustmentFile(base, open, load.readings, load.report);

    RebuildSliceTables(load, nLoops, nLoopCount);
    return load;
}

} // namespace beatmaps
