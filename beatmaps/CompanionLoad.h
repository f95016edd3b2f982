#pragma once

// The load of a sound's companion files: which files are looked for in what order, what each
// reading does to the tables, and what became of each file. Files in, the tables out: the
// caller opens the files (CompanionOpener), so the load itself reads nothing but bytes.

#include "beatmaps/AdjustmentFile.h"
#include "beatmaps/MapEntries.h"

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
};
struct CompanionReport {
    CompanionFileReport xpp, mid, xp2, xp3, xpa;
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
};

// The maps and the slice order of the sound whose companion files are `base` + "xpp", "mid",
// "xp2" and "xp3" (base is its URL without the three-letter extension), over `tables`.
void LoadCompanionFiles(const std::string& base, const CompanionOpener& open,
                        CompanionTables& tables, CompanionReport& report);
// The adjustment file, base + "xpa", over `tables`.
void LoadAdjustmentFile(const std::string& base, const CompanionOpener& open,
                        CompanionTables& tables, CompanionReport& report);

} // namespace beatmaps
