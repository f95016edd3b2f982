#include "tools/demolibrary/DemoLibrary.h"

#include "tools/demolibrary/BeatMapMidi.h"
#include "tools/demolibrary/TanpuraRecording.h"
#include "tools/demolibrary/ThekaRecording.h"

#include <sndfile.h>

#include <fstream>

namespace demolibrary {

namespace {

struct Theka {
    std::string_view tala;
    double bpm;
};

// Moderate tempi, each a whole number of frames a beat.
constexpr Theka kThekas[] = {
    {"teentaal", 80}, {"jhaptaal", 84}, {"rupak", 90},         {"ektaal", 60},
    {"keherwa", 100}, {"dadra", 120},   {"jhoomra", 60},       {"deepchandi", 90},
    {"dhamar", 84},   {"tilwada", 60},  {"adachautaal", 90},   {"chautaal", 60},
    {"sooltaal", 60}, {"matta", 105},   {"panchamsawari", 84}, {"addha", 60},
};

// Every demo recording is in the Sa the strokes are tuned to.
constexpr const char* kDemoSa = "C#4";
constexpr double kDemoSaHz = 277.18;

// Vilambit teentaal, slow enough that each matra holds the theka's filled-in strokes after its
// bol (the slices stay one a matra).
constexpr double kVilambitBpm = 40.0;
constexpr std::string_view kVilambitBols[] = {
    "dhatirakita",  "dhintirakita", "dhintirakita", "dhage",       "dhatirakita", "dhintirakita",
    "dhintirakita", "dhage",        "dhatirakita",  "tintirakita", "tintirakita", "take",
    "tatirakita",   "dhintirakita", "dhintirakita", "dhage"};

// The host-side notes beside a demo sound: its tala and its Sa.
std::string SoundNotes(std::string_view tala) {
    return "tala " + std::string(tala) + "\nsa " + kDemoSa + "\n";
}

// The teentaal variation: the second vibhag reordered (dha dha dhin dhin), then the last vibhag
// twice over in dugun, at double speed, on a grid of twelve beats and eight half beats. The speed
// factor is capped at 2 (half the tempo).
constexpr const char* kVariationOrder = "200 0 1 2 3 0 3 1 2 8 9 10 11 12 13 14 15 12 13 14 15\n";
constexpr int kVariationWholeBeats = 12;
constexpr int kVariationHalfBeats = 8;

// An unsteady hand: each beat up to a thirtieth of a beat early or late. Snapping to one
// division a beat within one division puts every step back on its beat; snapping gives a
// division to the early entry before a later one that lies farther past it, so a beat played
// late never follows one played early by less.
constexpr int kUnevenTicks[] = {0, 14, 8, -10, -6, 5, 12, -8, -14, 9, 6, -12, -4, 3, 10, -9};
constexpr const char* kUnevenSnap = "1 1 1\n";

bool WriteText(const std::string& path, const std::string& bytes, std::ostream& err) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    file.close();
    if (!file)
        err << "orvex-demo-library: cannot write " << path << "\n";
    return bool(file);
}

bool WriteWav(const std::string& path, const ThekaRecording& recording, std::ostream& err) {
    SF_INFO info{};
    info.samplerate = int(kRate);
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        err << "orvex-demo-library: cannot write " << path << ": " << sf_strerror(nullptr) << "\n";
        return false;
    }
    const auto frames = sf_count_t(recording.samples.size() / kChannels);
    const bool ok = sf_writef_short(file, recording.samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

bool WriteSound(const std::string& stem, const ThekaRecording& recording, double bpm,
                std::ostream& err) {
    return WriteWav(stem + ".wav", recording, err) &&
           WriteText(stem + ".xpp", BeatMapMidi(recording.beatTicks, bpm), err);
}

std::vector<uint32_t> VariationGrid() {
    std::vector<uint32_t> ticks;
    for (int beat = 0; beat <= kVariationWholeBeats; ++beat)
        ticks.push_back(uint32_t(beat) * kTicksPerBeat);
    for (int half = 1; half <= kVariationHalfBeats; ++half)
        ticks.push_back(kVariationWholeBeats * kTicksPerBeat + uint32_t(half) * kTicksPerBeat / 2);
    return ticks;
}

} // namespace

bool WriteDemoLibrary(const std::string& folder, std::ostream& out, std::ostream& err) {
    for (const Theka& theka : kThekas) {
        const host::Tala* tala = host::FindTala(theka.tala);
        std::string error;
        const auto recording =
            tala ? RecordTheka(*tala, {theka.bpm, kDemoSaHz, {}}, error) : std::nullopt;
        if (!recording) {
            err << "orvex-demo-library: " << theka.tala << ": " << error << "\n";
            return false;
        }
        const std::string stem = folder + "/" + std::string(theka.tala);
        if (!WriteSound(stem, *recording, theka.bpm, err) ||
            !WriteText(stem + ".orvex", SoundNotes(theka.tala), err))
            return false;
        out << "made " << stem << ".wav (" << tala->beats << " beats at " << theka.bpm << " bpm)\n";

        if (theka.tala != "teentaal")
            continue;
        const std::string variation = stem + "-variation";
        if (!WriteSound(variation, *recording, theka.bpm, err) ||
            !WriteText(variation + ".xp2", BeatMapMidi(VariationGrid(), theka.bpm), err) ||
            !WriteText(variation + ".xp3", kVariationOrder, err) ||
            !WriteText(variation + ".orvex", SoundNotes(theka.tala), err))
            return false;
        out << "made " << variation << ".wav (its slices reordered)\n";

        const std::vector<int> offsets(std::begin(kUnevenTicks), std::end(kUnevenTicks));
        const auto uneven = RecordTheka(*tala, {theka.bpm, kDemoSaHz, offsets}, error);
        const std::string unevenStem = stem + "-uneven";
        if (!uneven || !WriteSound(unevenStem, *uneven, theka.bpm, err) ||
            !WriteText(unevenStem + ".xpa", kUnevenSnap, err) ||
            !WriteText(unevenStem + ".orvex", SoundNotes(theka.tala), err))
            return false;
        out << "made " << unevenStem << ".wav (an unsteady hand, its grid snapped)\n";

        const host::Tala vilambit{tala->name, tala->beats, tala->vibhags, kVilambitBols};
        const auto slow = RecordTheka(vilambit, {kVilambitBpm, kDemoSaHz, {}}, error);
        const std::string slowStem = stem + "-vilambit";
        if (!slow || !WriteSound(slowStem, *slow, kVilambitBpm, err) ||
            !WriteText(slowStem + ".orvex", SoundNotes(theka.tala), err))
            return false;
        out << "made " << slowStem << ".wav (" << kVilambitBpm
            << " bpm, the strokes between the matras filled in)\n";
    }
    // The drones, in the tabla's Sa; without a beat map, so that they loop whole.
    for (const FirstString first : {FirstString::Pa, FirstString::Ma, FirstString::Ni}) {
        const std::string stem = folder + "/tanpura-" + std::string(NameOf(first));
        ThekaRecording drone;
        drone.samples = RecordTanpura({kDemoSaHz, first, kRate});
        if (!WriteWav(stem + ".wav", drone, err) ||
            !WriteText(stem + ".orvex", "sa " + std::string(kDemoSa) + "\n", err))
            return false;
        out << "made " << stem << ".wav (a tanpura, its first string on " << NameOf(first) << ")\n";
    }
    return true;
}

} // namespace demolibrary
