#pragma once

// The load of a sound's companion files: which files are looked for in what order, what each
// reading does to the tables, and what became of each file. Files in, one value out (the
// readings, the slice tables, the sound to open): the caller opens the files
// (CompanionOpener), so the load itself reads nothing but bytes.

#include "beatmaps/AdjustmentFile.h"
#include "beatmaps/MapEntries.h"
#include "beatmaps/SliceTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace beatmaps {

// One companion file as the caller found it: Read with its bytes and length when it opened,
// else Absent (nothing goes by its name) or Unreadable.
struct CompanionFile {
    ReadStatus status = ReadStatus::Absent;
    std::vector<uint8_t> bytes;
    uint64_t length = 0;
};
using CompanionOpener = std::function<CompanionFile(const std::string& path)>;

// What became of one companion file at the last lookup; kept for the inspector only.
struct CompanionFileReport {
    std::string path;
    ReadStatus status = ReadStatus::NotTried;
    uint64_t bytes = 0; // length of the file, when it opened
    friend bool operator==(const CompanionFileReport&, const CompanionFileReport&) = default;
};
struct CompanionReport {
    CompanionFileReport xpp, mid, xp2, xp3, xpa;
    friend bool operator==(const CompanionReport&, const CompanionReport&) = default;
};

// What the companion files fill. A reading fills only what it reads: the entries a shorter map
// does not reach, and the adjustment values a file does not give, keep what the previous load
// left, as the tables are built from them.
struct CompanionTables {
    std::array<float, kMapEntries> BeatMap{};
    std::array<float, kMapEntries> AltBeatMap{};
    std::array<uint16_t, kMapEntries> SliceOrder{};
    bool bSliceOrder = false;
    int64_t nSourceBytes = 0;
    float fMaxSpeed = 1.0f;
    std::string altSoundFilename; // the file actually streamed
    AdjustmentReading adjustment;
    friend bool operator==(const CompanionTables&, const CompanionTables&) = default;
};

// The maps and the slice order of the sound whose companion files are `base` + "xpp", "mid",
// "xp2" and "xp3" (base is its URL without the three-letter extension), over `tables`.
void LoadCompanionFiles(const std::string& base, const CompanionOpener& open,
                        CompanionTables& tables, CompanionReport& report);
// The adjustment file, base + "xpa", over `tables`.
void LoadAdjustmentFile(const std::string& base, const CompanionOpener& open,
                        CompanionTables& tables, CompanionReport& report);

// One load of a sound: what its companion files gave, the slice tables built from them, and
// what became of each file. readings.altSoundFilename is the sound to open: the one a slice
// order file names, else the URL itself.
struct SoundLoad {
    CompanionTables readings;
    SliceTables tables;
    CompanionReport report;
    friend bool operator==(const SoundLoad&, const SoundLoad&) = default;
};

// What a control holds before its first load.
SoundLoad NothingLoaded();

// The slice tables of `load` built again from its readings, over the tables it holds (a named
// step past the new grid reads the grid as it stood); the stream's length stays.
void RebuildSliceTables(SoundLoad& load, int64_t nLoops, int64_t nLoopCount);

// The load of `url` over what the previous load left: its companion files read, the adjustment
// file, then the slice tables of a pass of `nLoops` cycles of `nLoopCount` beats. A URL shorter
// than four characters names no sound: nothing is read, only the sound to open becomes `url`.
SoundLoad LoadSound(const std::string& url, int64_t nLoops, int64_t nLoopCount, SoundLoad previous,
                    const CompanionOpener& open);

} // namespace beatmaps
