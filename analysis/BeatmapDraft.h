#pragma once

// A proposed beat map for a recording of K cycles of N matras: where each beat lies (just
// before its stroke's attack, or by the tempo on a rest), how well a stroke supports it, and
// what to trim so that the recording is a whole number of cycles from its first beat.

#include "analysis/StrokeOnsets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace analysis {

constexpr int kMinMatras = 1;
constexpr int kMaxMatras = 254;
// A beat map holds 512 entries: the beats and the loop's end.
constexpr int kMaxMapBeats = 511;
constexpr double kMinBpm = 30;
constexpr double kMaxBpm = 300;

struct BeatmapDraft {
    uint32_t rate = 0;
    int64_t frames = 0; // the whole sound: the loop a load takes, the map's span
    double bpm = 0;
    int matras = 0;
    int cycles = 0;
    // The N × K beats: beat 0 is frame 0, where the loop starts.
    std::vector<int64_t> beatFrames;
    // 0..1: how well a stroke supports each beat (0 on a rest, placed by the tempo).
    std::vector<double> confidence;
    // Where the first beat lies when the first stroke comes more than 10 ms after the start.
    std::optional<int64_t> trimStart;
    // Where the last whole cycle ends when the sound runs on more than 10 ms past it.
    std::optional<int64_t> trimEnd;
};

struct DraftOutcome {
    std::optional<BeatmapDraft> draft;
    std::string error; // why there is no draft
};

// What is wrong with a request of `matras` beats and `cycles` cycles, empty when nothing is.
std::string CheckBeatsAndCycles(int matras, std::optional<int> cycles);

// `cycles` empty: as many whole cycles as the recording holds at the tempo found (at most as
// many as a beat map holds).
DraftOutcome DraftBeatmap(const RecordingStrokes& recording, int matras, std::optional<int> cycles);

} // namespace analysis
