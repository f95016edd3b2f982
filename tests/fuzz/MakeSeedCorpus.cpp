// Writes the seed corpus of every fuzz target into OUTDIR/<target>/, made with the fixture
// builders of the tests.

#include "tests/fuzz/JsonWriterProgram.h"
#include "tests/fuzz/LoadInput.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

using testsupport::BeatMapFile;
using testsupport::MidiTrack;
using testsupport::MidiWriter;

namespace {

using fuzz::JsonOp;
using fuzz::JsonProgram;

// What the inspector writes: texts, counts, a nested object and arrays of floats.
std::string InspectorLikeProgram() {
    // The program starts with a keyed value and no BeginObject, so it counts on being run inside
    // an object that is already open.
    JsonProgram p;
    p.Op(JsonOp::String).Text("sound").Text("demo/teentaal.wav");
    // The template argument fixes the operand's width: a bare 1 is an int and would append four
    // bytes, so a reader that takes eight would find every later operation shifted.
    p.Op(JsonOp::Int).Text("nLoops").Value<int64_t>(1);
    p.Op(JsonOp::BeginObject).Text("files");
    p.Op(JsonOp::BeginObject).Text("xpp");
    p.Op(JsonOp::String).Text("path").Text("demo/teentaal.xpp");
    p.Op(JsonOp::String).Text("status").Text("read");
    p.Op(JsonOp::UInt).Text("bytes").Value<uint64_t>(1234);
    // The first end closes xpp, the second closes files; bSliceOrder then belongs to the outer
    // object again.
    p.Op(JsonOp::EndObject).Op(JsonOp::EndObject);
    p.Op(JsonOp::Bool).Text("bSliceOrder").Value<uint8_t>(0);
    // The array takes a key because it sits in an object; its elements below take none, and a text
    // there would be read as the next operations.
    p.Op(JsonOp::BeginArray).Text("BeatMap");
    for (float f : {0.0f, 0.0625f, 0.333333343f, 1.0f})
        p.Op(JsonOp::Float).Value(f);
    p.Op(JsonOp::EndArray);
    // The quotient is a double, so eight bytes follow the key, against four for each float above.
    p.Op(JsonOp::Double).Text("fSpeed").Value(1.0 / 3.0);
    return p.Bytes();
}

// Values at the edges: non-finite numbers, extreme integers, bytes that need escapes.
std::string EdgeProgram() {
    JsonProgram p;
    p.Op(JsonOp::Float).Text("inf").Value(std::numeric_limits<float>::infinity());
    p.Op(JsonOp::Double).Text("nan").Value(std::numeric_limits<double>::quiet_NaN());
    p.Op(JsonOp::Int).Text("min").Value<int64_t>(INT64_MIN);
    p.Op(JsonOp::UInt).Text("max").Value<uint64_t>(UINT64_MAX);
    p.Op(JsonOp::String).Text("\"quoted\"\\").Text(std::string("\0\x01\n\r\t\x7f\x80\xff", 10));
    p.Op(JsonOp::Null).Text("none");
    // Only the outer array has a key: the inner array and the object are array elements. None of
    // the three is closed, so the program ends with all of them open.
    p.Op(JsonOp::BeginArray).Text("nested").Op(JsonOp::BeginArray).Op(JsonOp::BeginObject);
    // The literal rounds to the smallest positive subnormal float, about 1.4e-45. It takes a key
    // since the innermost container is the object.
    p.Op(JsonOp::Float).Text("tiny").Value(1.0e-45f);
    return p.Bytes();
}

// Puts the notes in a second track, behind one that holds just a tempo event and its end, so the
// seeds built with it differ in their note track alone.
std::string WithNotes(const MidiTrack& notes) {
    return MidiWriter().Track(MidiTrack().Tempo(0).EndOfTrack()).Track(notes).Bytes();
}

// A tiny sound keeps every execution of the load fast: 1600 frames, at the output rate unless a
// seed asks for resampling, cut into four beats of 400 or sixteen of 100.
constexpr uint32_t kSoundRate = 44100;
// The count is the same at every rate, so a sound at 22050 lasts twice as long as one at 44100,
// about 73 ms against 36.
constexpr int64_t kSoundFrames = 1600;
// Five times make four beats: each is a boundary, and the last closes the fourth beat. The other
// maps of the load seeds end at 480 too, however they divide it.
const std::vector<uint32_t> kFourBeats = {0, 120, 240, 360, 480};

// Returns one time more than there are beats, since the end of the last beat counts: 16 gives 0,
// 30 and so on to 480, which is 17 times. The step is fixed, so another count ends elsewhere, 4 at
// 120.
std::vector<uint32_t> EvenBeats(uint32_t beats) {
    std::vector<uint32_t> times;
    for (uint32_t k = 0; k <= beats; ++k)
        times.push_back(k * 30);
    return times;
}

// The signal takes its channel count from the format, so the samples always fit the header written
// around them.
std::string TinyWav(const testsupport::WavFormat& format) {
    return testsupport::WavBytes(format, testsupport::TimeCode(kSoundFrames, format.channels));
}

// The same sound as an MP3, made with lame as the tests make theirs.
std::string TinyMp3() {
    testsupport::TempDir dir;
    const std::string wav = dir.File("tiny.wav");
    const std::string mp3 = dir.File("tiny.mp3");
    // A mono sine stands in for the time code of TinyWav: at 441 Hz a period is exactly 100
    // frames, 16 periods in all.
    testsupport::WriteWav(wav, {.rate = kSoundRate, .channels = 1},
                          testsupport::Sine(kSoundFrames, 1, kSoundRate, 441.0, 8000.0));
    // The quotes keep a folder name with spaces in one piece for the shell.
    const std::string command = "lame --quiet -b 32 '" + wav + "' '" + mp3 + "'";
    // A lame that is not installed also gives a nonzero status. Seeds() is complete before main
    // writes anything, so stopping here leaves OUTDIR as it was.
    if (std::system(command.c_str()) != 0) {
        std::cerr << "orvex_fuzz_seeds: lame could not make the MP3 seed\n";
        std::exit(1);
    }
    return testsupport::ReadFile(mp3);
}

// Loads of one sound: which of its files are there and how the control is set.
std::vector<std::string> LoadSeeds() {
    using fuzz::kLoop, fuzz::kPlay, fuzz::kReloadMono;
    using testsupport::WavEncoding;
    const std::string wav = TinyWav({.channels = 1});
    const std::string stereo = TinyWav({.channels = 2});
    const std::string resampled = TinyWav({.rate = 22050, .channels = 1});
    const std::string mp3 = TinyMp3();
    const std::string beats = BeatMapFile(kFourBeats);
    const std::string sixteen = BeatMapFile(EvenBeats(16));
    const std::string thirds = BeatMapFile({0, 160, 320, 480});
    // Eight play steps of uneven lengths, for a slice order of eight.
    const std::string eightSteps = BeatMapFile({0, 40, 120, 150, 240, 250, 330, 420, 480});
    // Spoils the last letter of the MIDI header's MThd and keeps every other byte, so the length
    // stays that of a good map.
    const std::string rejected = "MThx" + beats.substr(4);
    struct Load {
        fuzz::LoadSettings settings;
        // wav, mp3, xpp, mid, xp2, xp3, xpa
        std::array<std::optional<std::string>, fuzz::kLoadFiles> files;
    };
    // Marks a file that is not there, which JoinLoadInput writes as kNoFile; an empty string would
    // be a file of length 0. Files left off the end of a row are not there either.
    const std::optional<std::string> none;
    // Settings are the raw bytes of the input: 128, 64, 1 means StartFraction 128/255, about
    // 0.502, propSpeed 64/64 = 1 and nLoops 2. Empty braces take the defaults of LoadSettings,
    // with speed 32/64 = 0.5.
    const Load loads[] = {
        {{}, {}},
        {{}, {wav}},
        {{}, {stereo, none, beats}},
        {{kLoop | kPlay, 0, 40, 0}, {resampled, none, beats}},
        {{kLoop | kPlay | kReloadMono, 128, 64, 1},
         {stereo, none, beats, none, thirds, "T 6400 120 3 1 2 0", "0 100 0 0 1 40"}},
        {{kLoop | kPlay | kReloadMono, 170, 20, 0},
         {stereo, none, sixteen, none, eightSteps, "T 6400 150 15 3 8 1 12 0 4 9",
          "0 100 0 0 2 30 6 80"}},
        {{kLoop | kPlay, 90, 50, 3}, {wav, none, sixteen, none, none, none, "1 4 0.5"}},
        {{kPlay, 0, 64, 0}, {none, mp3, beats}},
        {{kLoop | kPlay, 200, 16, 1},
         {TinyWav({.rate = 8000, .channels = 1, .encoding = WavEncoding::Pcm8}), none, none, beats,
          none, none, "1 4 1"}},
        {{kLoop | kReloadMono, 30, 100, 3},
         {TinyWav({.channels = 2, .encoding = WavEncoding::Float32, .extensible = true}), none,
          rejected, none, thirds, "90 2 1 0"}},
        {{}, {wav, mp3, beats, none, thirds, "BOLS 900 90 1 0"}},
    };
    // The first seed, with no files, comes to 18 bytes: four settings and seven lengths of 0xFFFF.
    std::vector<std::string> seeds;
    for (const Load& load : loads)
        seeds.push_back(fuzz::JoinLoadInput(load.settings, load.files));
    return seeds;
}

// Each key becomes a folder name under OUTDIR and each position a file number, so a seed put in
// the middle renumbers those after it.
std::map<std::string, std::vector<std::string>> Seeds() {
    return {
        {"SoundLoadFuzzer", LoadSeeds()},
        {"BeatMapFileFuzzer",
         {
             BeatMapFile({0, 480, 960, 1440, 1920}),
             BeatMapFile({0, 120, 240, 360, 480, 600, 720, 840, 960}),
             WithNotes(MidiTrack().NoteOn(480).NoteOn(0, 64).NoteOn(480)),
             WithNotes(MidiTrack().NoteOn(480).Tempo(240).Meta(240, 0x01, "text").NoteOn(0)),
             WithNotes(MidiTrack().NoteOn(480).NoteOff(0, 100, 64).NoteOn(380)),
             MidiWriter()
                 .Track(MidiTrack().Tempo(0))
                 .Track(MidiTrack().NoteOn(480))
                 .Track(MidiTrack().NoteOn(480))
                 .Bytes(),
         }},
        {"SliceOrderFileFuzzer",
         {"BOLS 900 90 3 2 1 0\n", "90,1,0,3,2", "90 1 BOLS 900 95 2", "123ABC 5",
          "bols 900 3 -1 65537"}},
        {"ScriptParserFuzzer",
         {"create 400 40\ncall initBass\ncall SetURL \"demo/teentaal.wav\" true false\n"
          "set propSpeed 0.75\nset bTalaCount true\ncall Play\nwait 8480\n"
          "dump MarkerX DisplayOrderPos # the marker\n",
          "param bckgrndColour 0x00FFEEDD\nparam TimerMillisec 300\ncreate\nset volume 1.5e3\n",
          "set TaalType \"teen taal\"\nget TaalType \"unterminated\nclick -3 2147483648\n",
          "\t  save \"a b.bag\"\r\nload a\"b\n#\"comment\nsnapshot x.png\nrecord x.wav\n"}},
        {"JsonWriterFuzzer", {InspectorLikeProgram(), EdgeProgram()}},
        {"SoundNotesFuzzer",
         {"tala teentaal\nsa C#4\n", "# a lesson\r\nsa Db\n\ntala rupak", "sa H9\nspeed 2\nsa",
          "tala\tjhaptaal   \nsa b#3\n"}},
        {"AdjustmentFileFuzzer",
         {"1 4 1", "1 2 0.5", "1 4 1 0.3 2", "0 100 4 25 8 50 12 75", "0 1 4.5 0.25",
          "0 100 0 0 2 30 6 80", "0 1 ... 2 1.2.3"}},
    };
}

} // namespace

// Returns 2 for a wrong call and 1 when a seed cannot be written; seeds written before the failure
// stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvex_fuzz_seeds OUTDIR\n";
        return 2;
    }
    for (const auto& [target, files] : Seeds()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target;
        // Makes OUTDIR as well if need be, and accepts folders that already exist.
        std::filesystem::create_directories(folder);
        for (size_t i = 0; i < files.size(); ++i) {
            // Binary mode keeps line ends as they are in the seed. A file of the same name is
            // replaced, but higher numbers from an earlier, longer list stay.
            std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
            out.write(files[i].data(), std::streamsize(files[i].size()));
            // A failed open leaves the stream failed through the write, so this check catches that
            // too.
            if (!out) {
                std::cerr << "orvex_fuzz_seeds: cannot write " << (folder / target) << "\n";
                return 1;
            }
        }
    }
    return 0;
}
