/*
 * Drafts a beat map for a recording from a given beat count and prints it as JSON, on request also
 * saving it as a MIDI file beside the sound. The arguments become Options and are checked before
 * the recording is read; the draft made from it then feeds both the file and the JSON. A map to be
 * saved is read back twice, from memory before the disk is touched and through a load of the sound
 * afterwards. JSON goes out only when every step has succeeded; otherwise one message goes to the
 * error stream and the result is not 0.
 */
#include "hosts/orvex-host/BeatmapCommand.h"

#include "beatmaps/BeatMapFile.h"
#include "hosts/orvex-host/AtomicFileWrite.h"
#include "hosts/orvex-host/BeatMapReadBack.h"
#include "hosts/orvex-host/BeatmapDraft.h"
#include "hosts/orvex-host/JsonWriter.h"
#include "hosts/orvex-host/MidiBeatMapWriter.h"
#include "hosts/orvex-host/MonoRecording.h"
#include "platform/shell/RegularFile.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

namespace host {

namespace {

// Covers every failure after the command line has parsed, a beat count out of range and a failed
// write included.
constexpr int kBadInput = 1;
constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: orvex-host beatmap SOUND --beats N [--cycles K] [--write] [--force]";
// The readers cut the last three characters of the name, so shorter names have no companions.
constexpr size_t kMinNameLength = 4;
// The spacing of 32-bit floats just below 1.0.
// Larger than any beat map this writes by far; a larger file is no beat map to replace.
constexpr size_t kMaxReplacedBytes = 16 << 20;
constexpr double kFloatResolution = 1.0 / (1 << 24);

struct Options {
    std::string sound;
    // Empty means not given, which differs from a given 0: that one is left to
    // CheckBeatsAndCycles.
    std::optional<int> beats;
    std::optional<int> cycles;
    bool write = false;
    bool force = false;
};

// The whole text must be the number: "16" passes, while "16x", "+16", an empty text and a value
// too large for int fail. "-4" passes here.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// What a load of `sound` looks up as its primary beat map.
std::string CompanionXpp(const std::string& sound) {
    // Cuts three characters whatever they are: "tune.wav" gives "tune.xpp", "tune.flac" gives
    // "tune.fxpp". Callers check kMinNameLength first, since a size below 3 would wrap around in
    // the subtraction.
    return sound.substr(0, sound.size() - 3) + "xpp";
}

// The map's note-on frames: the beats, then the loop's end.
std::vector<int64_t> NoteFrames(const BeatmapDraft& draft) {
    std::vector<int64_t> notes = draft.beatFrames;
    // SameBeats relies on this last entry as the length that the map's fractions are taken of.
    notes.push_back(draft.frames);
    return notes;
}

// Whether the map read back holds the drafted beats, each within one frame, or within what
// the map's 32-bit fractions resolve of a sound longer than 2^24 frames.
bool SameBeats(const std::vector<float>& map, const std::vector<int64_t>& notes) {
    if (map.size() != notes.size())
        return false;
    const double span = double(notes.back());
    // With a span of 96000 the tolerance is about 1.006 frames: an entry 0.25 stands for frame
    // 24000, so a note at 24001 matches and one at 24002 does not. At 2^25 frames it grows to 3.
    const double tolerance = 1.0 + span * kFloatResolution;
    for (size_t k = 0; k < notes.size(); ++k)
        if (std::abs(double(map[k]) * span - double(notes[k])) > tolerance)
            return false;
    return true;
}

void Print(std::ostream& out, const Options& o, const BeatmapDraft& d, bool written) {
    JsonWriter json;
    json.BeginObject()
        .String("sound", o.sound)
        .Int("rate", d.rate)
        .Int("frames", d.frames)
        .Float("bpm", float(d.bpm))
        .Int("beats", d.matras)
        .Int("cycles", d.cycles);
    json.BeginArray("beatFrames");
    for (int64_t f : d.beatFrames)
        json.Int(f);
    json.EndArray().BeginArray("beatSeconds");
    for (int64_t f : d.beatFrames)
        json.Double({}, double(f) / d.rate);
    json.EndArray().BeginArray("confidence");
    for (double c : d.confidence)
        json.Float(float(c));
    json.EndArray().Int("loopFrames", d.frames).Double("loopSeconds", double(d.frames) / d.rate);
    // A missing trim is written as null, so the key is there either way.
    if (d.trimStart)
        json.Int("trimStartFrame", *d.trimStart);
    else
        json.Null("trimStartFrame");
    if (d.trimEnd)
        json.Int("trimEndFrame", *d.trimEnd);
    else
        json.Null("trimEndFrame");
    // Without --write a shorter name gets this far, so the length is tested again before the name
    // is cut.
    if (o.sound.size() >= kMinNameLength)
        json.String("xpp", CompanionXpp(o.sound));
    else
        json.Null("xpp");
    json.Bool("written", written).EndObject();
    out << json.Text() << "\n";
}

// Nothing by that name, or a file the beat-map reader reads as MIDI (with beats or without):
// --force may replace a beat map, never a recording or anything else named like one.
bool ReplaceableBeatMap(const std::string& xpp) {
    std::error_code ignored;
    // The link itself is looked at, so a link to nothing counts as present and has to pass the
    // read below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(xpp, ignored)))
        return true;
    std::string bytes;
    // The extra byte tells a file of exactly the limit, still accepted, from a longer one.
    if (!shell::ReadRegularFile(xpp, bytes, kMaxReplacedBytes + 1) ||
        bytes.size() > kMaxReplacedBytes)
        return false;
    const auto status =
        beatmaps::ReadBeatMap({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})
            .status;
    return status == beatmaps::ReadStatus::Read || status == beatmaps::ReadStatus::NoBeats;
}

} // namespace

int RunBeatmap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--beats" || arg == "--cycles") {
            int value = 0;
            // The bounds test comes first, so a trailing --beats never reads past the arguments.
            if (i + 1 >= args.size() || !ParseInt(args[i + 1], value)) {
                err << "beatmap: " << arg << " needs a whole number\n" << kUsage << "\n";
                return kUsageError;
            }
            (arg == "--beats" ? o.beats : o.cycles) = value;
            // Steps over the number, which would otherwise be taken for the sound's name.
            ++i;
        } else if (arg == "--write") {
            o.write = true;
        } else if (arg == "--force") {
            // Has an effect only together with --write.
            o.force = true;
        } else if (o.sound.empty() && !arg.empty() && arg[0] != '-') {
            o.sound = arg;
        } else {
            err << "beatmap: unexpected argument \"" << arg << "\"\n" << kUsage << "\n";
            return kUsageError;
        }
    }
    if (o.sound.empty() || !o.beats) {
        err << kUsage << "\n";
        return kUsageError;
    }
    auto fail = [&](const std::string& message) {
        err << "beatmap: " << message << "\n";
        return kBadInput;
    };
    if (const std::string problem = CheckBeatsAndCycles(*o.beats, o.cycles); !problem.empty())
        return fail(problem);
    if (o.write && o.sound.size() < kMinNameLength)
        return fail("a sound named with fewer than four characters has no companion files");
    std::error_code ignored;
    // An early answer that spares the drafting; the write refuses again if the name is taken
    // meanwhile.
    if (o.write && !o.force && std::filesystem::exists(CompanionXpp(o.sound), ignored))
        return fail(CompanionXpp(o.sound) + " exists; --force replaces it");

    std::string error;
    const std::optional<MonoRecording> recording = ReadMonoRecording(o.sound, error);
    if (!recording)
        return fail(o.sound + " " + error);
    const DraftOutcome outcome = DraftBeatmap(*recording, *o.beats, o.cycles);
    if (!outcome.draft)
        return fail(o.sound + ": " + outcome.error);
    const BeatmapDraft& draft = *outcome.draft;

    if (o.write) {
        const std::vector<int64_t> notes = NoteFrames(draft);
        const std::string bytes = MidiBeatMapBytes(notes, draft.rate, draft.bpm, draft.matras);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        // Checked in memory, so a map that loses its beats leaves any existing file untouched.
        const auto parsed = ReadBeatMapAsControl({data, bytes.size()});
        if (!parsed || !SameBeats(*parsed, notes))
            return fail("the beat map made for " + o.sound +
                        " does not read back as its beats; nothing written");
        const std::string xpp = CompanionXpp(o.sound);
        // Must precede the write, which with --force replaces whatever has the name.
        if (o.force && !ReplaceableBeatMap(xpp))
            return fail(xpp + " is not a MIDI beat map; even --force replaces only one");
        if (const std::string problem = WriteFileAtomically(xpp, bytes, o.force);
            !problem.empty()) {
            // The hint is added only when the name is now taken, not for other write failures.
            const bool appeared = !o.force && std::filesystem::exists(xpp, ignored);
            return fail(problem + (appeared ? "; --force replaces it" : ""));
        }
        // Goes through the companion lookup by name, which the check in memory cannot cover. On a
        // mismatch the file stays.
        const auto inspected = InspectedBeatMap(o.sound);
        if (!inspected || !SameBeats(*inspected, notes))
            return fail(xpp + " was written, but a load of " + o.sound +
                        " does not read it as these beats");
    }
    Print(out, o, draft, o.write);
    return 0;
}

} // namespace host
