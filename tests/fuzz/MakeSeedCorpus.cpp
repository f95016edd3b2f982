// Writes the seed corpus of every fuzz target into OUTDIR/<target>/, made with the fixture
// builders of the tests.

#include "tests/support/MidiWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using testsupport::BeatMapFile;
using testsupport::MidiTrack;
using testsupport::MidiWriter;

namespace {

std::string WithNotes(const MidiTrack& notes) {
    return MidiWriter().Track(MidiTrack().Tempo(0).EndOfTrack()).Track(notes).Bytes();
}

std::map<std::string, std::vector<std::string>> Seeds() {
    return {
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
        {"AdjustmentFileFuzzer",
         {"1 4 1", "1 2 0.5", "1 4 1 0.3 2", "0 100 4 25 8 50 12 75", "0 1 4.5 0.25",
          "0 100 0 0 2 30 6 80", "0 1 ... 2 1.2.3"}},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvex_fuzz_seeds OUTDIR\n";
        return 2;
    }
    for (const auto& [target, files] : Seeds()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(folder);
        for (size_t i = 0; i < files.size(); ++i) {
            std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
            out.write(files[i].data(), std::streamsize(files[i].size()));
            if (!out) {
                std::cerr << "orvex_fuzz_seeds: cannot write " << (folder / target) << "\n";
                return 1;
            }
        }
    }
    return 0;
}
