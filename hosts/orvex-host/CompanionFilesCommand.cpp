/*
 * Runs the table-building part of a load on a fresh control and prints what the control then
 * holds. RunInspect sets the loop settings and names, calls LoadSliceTables, and then reports each
 * companion file before the tables. WriteBeatmapFields only reads the control it is given, so it
 * works on one filled elsewhere too. Most array lengths it prints come from the control's own
 * counters, so the tables have to be built before it is called.
 */
#include "hosts/orvex-host/CompanionFilesCommand.h"

#include "control/OrvexCtrl.h"

#include <charconv>
#include <limits>
#include <memory>

namespace host {

namespace {

constexpr int kUsageError = 2;
constexpr const char* kUsage = "usage: orvex-host inspect SOUND [--loops N] [--beats N]";

// These words go into the JSON as they stand, so changing one changes the output. The empty text
// after the switch is for a value that matches no case.
const char* StatusName(COrvexCtrl::CompanionStatus status) {
    switch (status) {
    case COrvexCtrl::CompanionStatus::NotTried:
        return "not tried";
    case COrvexCtrl::CompanionStatus::Absent:
        return "absent";
    case COrvexCtrl::CompanionStatus::Unreadable:
        return "unreadable";
    case COrvexCtrl::CompanionStatus::Read:
        return "read";
    case COrvexCtrl::CompanionStatus::Rejected:
        return "rejected";
    case COrvexCtrl::CompanionStatus::NoBeats:
        return "no beats";
    }
    return "";
}

// A map up to and including its first entry of 1.0 or more, the entry that ends what the slice
// tables read; a map without one (never read) up to its last nonzero entry.
size_t MapLength(const float* map) {
    for (int k = 0; k < COrvexCtrl::kMapEntries; ++k) {
        if (map[k] >= 1.0f)
            return size_t(k) + 1;
    }
    size_t length = COrvexCtrl::kMapEntries;
    // Testing the length first stops the loop at 0 on an all-zero map, before it could index below
    // the start. Only trailing zeros go: 0, 0.25, 0, 0 gives a length of 2, with the leading zero
    // kept.
    while (length > 0 && map[length - 1] == 0.0f)
        --length;
    return length;
}

// The caller has to keep count within the array behind values, as nothing here knows its size; a
// count of 0 writes an empty array.
void FloatArray(JsonWriter& json, const char* key, const float* values, size_t count) {
    json.BeginArray(key);
    for (size_t k = 0; k < count; ++k)
        json.Float(values[k]);
    json.EndArray();
}

void IntArray(JsonWriter& json, const char* key, const uint16_t* values, size_t count) {
    json.BeginArray(key);
    for (size_t k = 0; k < count; ++k)
        json.Int(values[k]);
    json.EndArray();
}

// The path is printed whatever the status, so the output shows which name was looked up even when
// no file was found.
void WriteFile(JsonWriter& json, const char* key, const COrvexCtrl::CompanionFileReport& file) {
    json.BeginObject(key).String("path", file.path).String("status", StatusName(file.status));
    // Only a file that opened has a length to give.
    if (file.status != COrvexCtrl::CompanionStatus::NotTried &&
        file.status != COrvexCtrl::CompanionStatus::Absent &&
        file.status != COrvexCtrl::CompanionStatus::Unreadable)
        json.UInt("bytes", file.bytes);
    json.EndObject();
}

// Parses into an int first so that the range can be tested before narrowing: 40000 is refused,
// where a plain conversion would turn it into -25536. On failure value keeps what it had.
bool ParseShort(const std::string& text, short& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed);
    if (result.ec != std::errc() || result.ptr != end ||
        parsed < std::numeric_limits<short>::min() || parsed > std::numeric_limits<short>::max())
        return false;
    value = short(parsed);
    return true;
}

} // namespace

void WriteBeatmapFields(const COrvexCtrl& ctrl, JsonWriter& json) {
    FloatArray(json, "BeatMap", ctrl.BeatMap, MapLength(ctrl.BeatMap));
    FloatArray(json, "AltBeatMap", ctrl.AltBeatMap, MapLength(ctrl.AltBeatMap));
    // The order takes one entry per grid step, while SliceGrid below takes one more than that.
    IntArray(json, "SliceOrder", ctrl.SliceOrder, ctrl.nGridSteps);
    json.Int("nSourceBytes", ctrl.nSourceBytes)
        .Float("fMaxSpeed", ctrl.fMaxSpeed)
        .String("m_altSoundFilename", ctrl.m_altSoundFilename)
        .Int("nSnapDivisions", ctrl.nSnapDivisions)
        .Float("fSnapThreshold", ctrl.fSnapThreshold)
        .Int("nAdjustScale", ctrl.nAdjustScale)
        .Int("nAdjustLast", ctrl.nAdjustLast);
    // nAdjustLast is the index of the last pair and not a count, so a value of 0 still prints one
    // pair.
    const size_t pairs = size_t(ctrl.nAdjustLast) + 1;
    IntArray(json, "AdjustIndex", ctrl.AdjustIndex, pairs);
    FloatArray(json, "AdjustValue", ctrl.AdjustValue, pairs);
    // Both boundary tables are printed with one entry more than their counter: 16 slices give 17
    // starts, the last one closing the final slice.
    FloatArray(json, "SliceStarts", ctrl.SliceStarts, size_t(ctrl.nSourceSlices) + 1);
    FloatArray(json, "SliceGrid", ctrl.SliceGrid, size_t(ctrl.nGridSteps) + 1);
    json.Int("nSourceSlices", ctrl.nSourceSlices)
        .Int("nGridSteps", ctrl.nGridSteps)
        .Bool("bVariable", ctrl.bVariable != 0);
}

int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string sound;
    // These defaults stand when the options are not given. The values used are printed too, since
    // the snap grid depends on them.
    short loops = 1;
    short beats = 16;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--loops" || arg == "--beats") {
            if (i + 1 >= args.size() ||
                !ParseShort(args[i + 1], arg == "--loops" ? loops : beats)) {
                err << "inspect: " << arg << " needs a whole number\n" << kUsage << "\n";
                return kUsageError;
            }
            ++i;
        } else if (sound.empty() && !arg.empty() && arg[0] != '-') {
            sound = arg;
        } else {
            err << "inspect: unexpected argument \"" << arg << "\"\n" << kUsage << "\n";
            return kUsageError;
        }
    }
    if (sound.empty()) {
        err << kUsage << "\n";
        return kUsageError;
    }

    // What a load does before the stream is created: the settings that enter the snap grid,
    // the URL, then the companion files and the tables built from them.
    auto ctrl = std::make_unique<COrvexCtrl>();
    ctrl->nLoops = loops;
    ctrl->nLoopCount = beats;
    ctrl->strURL = sound;
    ctrl->m_altSoundFilename = sound;
    // A load of a URL shorter than four characters stops before any companion file.
    if (sound.size() >= 4)
        ctrl->LoadSliceTables();

    JsonWriter json;
    json.BeginObject().String("sound", sound).Int("nLoops", loops).Int("nLoopCount", beats);
    // When the name was too short for a load, this is the report of an untouched control, and the
    // same keys are still printed.
    const COrvexCtrl::CompanionReport& report = ctrl->companionReport;
    json.BeginObject("files");
    WriteFile(json, "xpp", report.xpp);
    WriteFile(json, "mid", report.mid);
    WriteFile(json, "xp2", report.xp2);
    WriteFile(json, "xp3", report.xp3);
    WriteFile(json, "xpa", report.xpa);
    json.EndObject();
    json.Bool("bSliceOrder", ctrl->bSliceOrder != 0);
    // The "files" object is closed by now, so these fields land beside it in the outer object,
    // which the next line ends.
    WriteBeatmapFields(*ctrl, json);
    json.EndObject();
    out << json.Text() << "\n";
    return 0;
}

} // namespace host
