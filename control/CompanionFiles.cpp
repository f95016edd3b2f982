// The record's companion-file members: the load of beatmaps/ (CompanionLoad.h) over the record's
// tables, the files opened by playback/; and the two readers of one open file that hosts call.

#include "control/OrvexCtrl.h"

#include "beatmaps/BeatMapFile.h"
#include "beatmaps/CompanionLoad.h"
#include "beatmaps/SliceOrderFile.h"
#include "playback/CompanionFileOpener.h"

#include <algorithm>

namespace {
// Moves the companion-file data between the record's own arrays and the plain values that the
// loader in beatmaps/ works on. A load copies the record into a CompanionTables value, lets the
// loader change that value, then copies all of it back. The two file readers skip that round trip
// and write straight into a buffer their caller supplies. CompanionBase gives the stem from which
// the loads find their files.
constexpr size_t kExtensionLength = 3;
} // namespace

// Cuts by count, not by looking for a dot: "loop.wav" has 8 characters, so the first 5 remain,
// "loop.", and adding "xpa" gives "loop.xpa". A URL of three characters or fewer yields an empty
// base, which FilesRead tests for.
std::string COrvexCtrl::CompanionBase() const {
    // The URL ends in a three-letter extension, so the dot stays in the base.
    if (strURL.size() < kExtensionLength)
        return std::string();
    return strURL.substr(0, strURL.size() - kExtensionLength);
}

// Copies nEntries values whatever the status is, so entries of `map` past that count keep their
// old contents. The caller's buffer must have room for them.
COrvexCtrl::CompanionStatus COrvexCtrl::ReadBeatMapFile(framework::File& file, float* map) {
    const std::vector<uint8_t> bytes = file.ReadAll();
    file.Close();
    const beatmaps::BeatMapReading reading = beatmaps::ReadBeatMap(bytes);
    std::copy_n(reading.map.begin(), reading.nEntries, map);
    return reading.status;
}

// Only the order goes to the caller's buffer, which must hold the whole of reading.order. The
// sound name, byte count and top speed go into this record even when `order` points elsewhere.
void COrvexCtrl::ReadSliceOrderFile(framework::File& file, uint16_t* order) {
    const std::vector<uint8_t> bytes = file.ReadAll();
    file.Close();
    const beatmaps::SliceOrderReading reading = beatmaps::ReadSliceOrder(bytes);
    std::copy(reading.order.begin(), reading.order.end(), order);
    // The current path is an input as well as the target, so the result depends on what
    // m_altSoundFilename held before the call.
    if (reading.soundName)
        m_altSoundFilename = beatmaps::OtherSoundPath(m_altSoundFilename, *reading.soundName);
    // This tests whether a value was read, not whether it is nonzero; without one, the record's
    // earlier value stands.
    if (reading.nSourceBytes)
        nSourceBytes = *reading.nSourceBytes;
    if (reading.fMaxSpeed)
        fMaxSpeed = *reading.fMaxSpeed;
}

// The record's tables as the loader fills them, and back.
beatmaps::CompanionTables COrvexCtrl::CompanionTablesNow() const {
    beatmaps::CompanionTables t;
    std::copy(std::begin(BeatMap), std::end(BeatMap), t.BeatMap.begin());
    std::copy(std::begin(AltBeatMap), std::end(AltBeatMap), t.AltBeatMap.begin());
    std::copy(std::begin(SliceOrder), std::end(SliceOrder), t.SliceOrder.begin());
    t.bSliceOrder = bSliceOrder != 0;
    t.nSourceBytes = nSourceBytes;
    t.fMaxSpeed = fMaxSpeed;
    t.altSoundFilename = m_altSoundFilename;
    t.adjustment.nSnapDivisions = nSnapDivisions;
    t.adjustment.fSnapThreshold = fSnapThreshold;
    t.adjustment.nAdjustScale = nAdjustScale;
    t.adjustment.nAdjustLast = nAdjustLast;
    std::copy(std::begin(AdjustIndex), std::end(AdjustIndex), t.adjustment.AdjustIndex.begin());
    std::copy(std::begin(AdjustValue), std::end(AdjustValue), t.adjustment.AdjustValue.begin());
    return t;
}

// Must mirror CompanionTablesNow field by field. A field copied only there would lose what the
// loader read; one copied only here would be overwritten with the value's default.
void COrvexCtrl::TakeCompanionTables(const beatmaps::CompanionTables& t) {
    std::copy(t.BeatMap.begin(), t.BeatMap.end(), BeatMap);
    std::copy(t.AltBeatMap.begin(), t.AltBeatMap.end(), AltBeatMap);
    std::copy(t.SliceOrder.begin(), t.SliceOrder.end(), SliceOrder);
    bSliceOrder = t.bSliceOrder ? 1 : 0;
    nSourceBytes = t.nSourceBytes;
    fMaxSpeed = t.fMaxSpeed;
    m_altSoundFilename = t.altSoundFilename;
    nSnapDivisions = t.adjustment.nSnapDivisions;
    fSnapThreshold = t.adjustment.fSnapThreshold;
    nAdjustScale = t.adjustment.nAdjustScale;
    nAdjustLast = t.adjustment.nAdjustLast;
    std::copy(t.adjustment.AdjustIndex.begin(), t.adjustment.AdjustIndex.end(), AdjustIndex);
    std::copy(t.adjustment.AdjustValue.begin(), t.adjustment.AdjustValue.end(), AdjustValue);
}

// The whole set of tables makes the trip, so whatever the loader leaves alone comes back
// unchanged. The report is passed directly and needs no copying back.
void COrvexCtrl::ReadAdjustmentFile() {
    beatmaps::CompanionTables tables = CompanionTablesNow();
    beatmaps::LoadAdjustmentFile(CompanionBase(), playback::OpenCompanionFile, tables,
                                 companionReport);
    TakeCompanionTables(tables);
}

void COrvexCtrl::ReadCompanionFiles() {
    beatmaps::CompanionTables tables = CompanionTablesNow();
    beatmaps::LoadCompanionFiles(CompanionBase(), playback::OpenCompanionFile, tables,
                                 companionReport);
    TakeCompanionTables(tables);
}

// Joins two sources: the readings come from the record's fields, the tables from the sequencer's
// view. The arrays are copied element by element, so the result does not follow later changes to
// the view.
beatmaps::SoundLoad COrvexCtrl::SoundLoadNow() const {
    const beatmaps::SliceTablesView view = Tables();
    beatmaps::SoundLoad load;
    load.readings = CompanionTablesNow();
    std::copy(view.SliceStarts.begin(), view.SliceStarts.end(), load.tables.SliceStarts.begin());
    std::copy(view.SliceGrid.begin(), view.SliceGrid.end(), load.tables.SliceGrid.begin());
    std::copy(view.SliceOrder.begin(), view.SliceOrder.end(), load.tables.SliceOrder.begin());
    load.tables.nSourceSlices = view.nSourceSlices;
    load.tables.nGridSteps = view.nGridSteps;
    load.tables.nSourceBytes = view.nSourceBytes;
    load.tables.nLoopBytes = view.nLoopBytes;
    load.tables.fMaxSpeed = view.fMaxSpeed;
    load.tables.bSliceOrder = view.bSliceOrder;
    load.tables.bVariable = view.bVariable;
    load.report = companionReport;
    return load;
}
