/*
 * Turns the command's arguments into a sound name, a loop count and a beat count, runs the
 * companion-file stage of a load with them, and writes the result as a single JSON object. The
 * load starts from a state with nothing loaded, so the answer depends on no earlier sound. The
 * file reports go into a nested object first, then the tables go beside it through a function that
 * other callers can use on an object they have open. The JSON is built whole in memory, and a
 * usage error returns before the load, leaving the output stream untouched.
 */
#include "hosts/orvex-host/CompanionFilesCommand.h"

#include "beatmaps/CompanionLoad.h"
#include "playback/CompanionFileOpener.h"

#include <charconv>
#include <limits>

namespace host {

namespace {

constexpr int kUsageError = 2;
constexpr const char* kUsage = "usage: orvex-host inspect SOUND [--loops N] [--beats N]";

const char* StatusName(beatmaps::ReadStatus status) {
    switch (status) {
    case beatmaps::ReadStatus::NotTried:
        return "not tried";
    case beatmaps::ReadStatus::Absent:
        return "absent";
    case beatmaps::ReadStatus::Unreadable:
        return "unreadable";
    case beatmaps::ReadStatus::Read:
        return "read";
    case beatmaps::ReadStatus::Rejected:
        return "rejected";
    case beatmaps::ReadStatus::NoBeats:
        return "no beats";
    }
    // Reached for a status that has no case above. With no default label, a compiler's switch
    // warnings can point out an enumerator added later.
    return "";
}

// A map up to and including its first entry of 1.0 or more, the entry that ends what the slice
// tables read; a map without one (never read) up to its last nonzero entry.
size_t MapLength(const std::array<float, beatmaps::kMapEntries>& map) {
    // The end entry is counted in: a map of 0, 0.25, 0.5, 0.75, 1.0 gives 5, whatever follows the
    // 1.0.
    for (int k = 0; k < beatmaps::kMapEntries; ++k) {
        if (map[k] >= 1.0f)
            return size_t(k) + 1;
    }
    // Zeros between nonzero entries are kept and just the tail is cut: 0, 0.5, 0, 0.75, 0, 0 gives
    // 4. An all-zero map gives 0 and prints as an empty array.
    size_t length = beatmaps::kMapEntries;
    while (length > 0 && map[length - 1] == 0.0f)
        --length;
    return length;
}

// `count` must not exceed the size of `values`, since indexing a span is not required to check its
// bounds.
void FloatArray(JsonWriter& json, const char* key, std::span<const float> values, size_t count) {
    json.BeginArray(key);
    for (size_t k = 0; k < count; ++k)
        json.Float(values[k]);
    json.EndArray();
}

void IntArray(JsonWriter& json, const char* key, std::span<const uint16_t> values, size_t count) {
    json.BeginArray(key);
    for (size_t k = 0; k < count; ++k)
        json.Int(values[k]);
    json.EndArray();
}

void WriteFile(JsonWriter& json, const char* key, const beatmaps::CompanionFileReport& file) {
    json.BeginObject(key).String("path", file.path).String("status", StatusName(file.status));
    // Only a file that opened has a length to give.
    if (file.status != beatmaps::ReadStatus::NotTried &&
        file.status != beatmaps::ReadStatus::Absent &&
        file.status != beatmaps::ReadStatus::Unreadable)
        json.UInt("bytes", file.bytes);
    json.EndObject();
}

// Accepts the text if the whole of it is one number: "12x" stops short of the end and an empty
// text gives an error code. std::from_chars skips no leading space and takes no plus sign, so " 4"
// and "+4" fail as well. `value` is left as it was on failure.
bool ParseShort(const std::string& text, short& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed);
    // Parsing into an int first lets 40000 be read and then refused by the range test, where a
    // direct cast to short would change its value.
    if (result.ec != std::errc() || result.ptr != end ||
        parsed < std::numeric_limits<short>::min() || parsed > std::numeric_limits<short>::max())
        return false;
    value = short(parsed);
    return true;
}

} // namespace

void WriteBeatmapFields(const beatmaps::SoundLoad& load, JsonWriter& json) {
    const beatmaps::CompanionTables& r = load.readings;
    const beatmaps::SliceTables& t = load.tables;
    const beatmaps::AdjustmentReading& a = r.adjustment;
    FloatArray(json, "BeatMap", r.BeatMap, MapLength(r.BeatMap));
    FloatArray(json, "AltBeatMap", r.AltBeatMap, MapLength(r.AltBeatMap));
    // The order is printed for the steps in use, so its length follows the built tables and not
    // the size of the array.
    IntArray(json, "SliceOrder", r.SliceOrder, t.nGridSteps);
    json.Int("nSourceBytes", r.nSourceBytes)
        .Float("fMaxSpeed", r.fMaxSpeed)
        .String("m_altSoundFilename", r.altSoundFilename)
        .Int("nSnapDivisions", a.nSnapDivisions)
        .Float("fSnapThreshold", a.fSnapThreshold)
        .Int("nAdjustScale", a.nAdjustScale)
        .Int("nAdjustLast", a.nAdjustLast);
    // nAdjustLast is the index of the last pair, not a count: 3 means four pairs, and 0 still
    // prints one. Both adjustment arrays take the same count so that their entries stay matched.
    const size_t pairs = size_t(a.nAdjustLast) + 1;
    IntArray(json, "AdjustIndex", a.AdjustIndex, pairs);
    FloatArray(json, "AdjustValue", a.AdjustValue, pairs);
    // The starts and the grid each hold one entry more than their count, so 16 slices print 17
    // values.
    FloatArray(json, "SliceStarts", t.SliceStarts, size_t(t.nSourceSlices) + 1);
    FloatArray(json, "SliceGrid", t.SliceGrid, size_t(t.nGridSteps) + 1);
    json.Int("nSourceSlices", t.nSourceSlices)
        .Int("nGridSteps", t.nGridSteps)
        .Bool("bVariable", t.bVariable != 0);
}

int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string sound;
    short loops = 1;
    short beats = 16;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--loops" || arg == "--beats") {
            // The bounds test must come first, as it guards the read of args[i + 1]. Both arms of
            // the inner choice are short variables, so the choice is itself a reference and the
            // parser writes straight into the one selected.
            if (i + 1 >= args.size() ||
                !ParseShort(args[i + 1], arg == "--loops" ? loops : beats)) {
                err << "inspect: " << arg << " needs a whole number\n" << kUsage << "\n";
                return kUsageError;
            }
            ++i;
        } else if (sound.empty() && !arg.empty() && arg[0] != '-') {
            sound = arg;
        } else {
            // A second sound name, an empty argument and an unknown option all end here. A name
            // that begins with a dash needs a path in front, such as ./-take.
            err << "inspect: unexpected argument \"" << arg << "\"\n" << kUsage << "\n";
            return kUsageError;
        }
    }
    if (sound.empty()) {
        err << kUsage << "\n";
        return kUsageError;
    }

    // What a load does before the stream is created, over a control that loaded nothing yet.
    const beatmaps::SoundLoad load = beatmaps::LoadSound(
        sound, loops, beats, beatmaps::NothingLoaded(), playback::OpenCompanionFile);

    JsonWriter json;
    json.BeginObject().String("sound", sound).Int("nLoops", loops).Int("nLoopCount", beats);
    const beatmaps::CompanionReport& report = load.report;
    json.BeginObject("files");
    WriteFile(json, "xpp", report.xpp);
    WriteFile(json, "mid", report.mid);
    WriteFile(json, "xp2", report.xp2);
    WriteFile(json, "xp3", report.xp3);
    WriteFile(json, "xpa", report.xpa);
    json.EndObject();
    json.Bool("bSliceOrder", load.readings.bSliceOrder);
    WriteBeatmapFields(load, json);
    json.EndObject();
    out << json.Text() << "\n";
    return 0;
}

} // namespace host
