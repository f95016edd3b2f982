#pragma once

// A proposed beat map for a recording of K cycles of N matras: where each beat lies (just
// before its stroke's attack, or by the tempo on a rest), how well a stroke supports it, and
// what to trim so that the recording is a whole number of cycles from its first sam.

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
// A beat on a stroke whose confidence is below this is one the draft is unsure of.
constexpr double kUnsureBelow = 0.25;

struct DraftRequest {
    int matras = 0;
    std::optional<int> cycles;
    // The tala's accent on each matra, sam first (see CycleShape); empty when not known.
    std::vector<float> accents;
};

struct BeatmapDraft {
    uint32_t rate = 0;
    int64_t frames = 0; // the whole sound: the loop a load takes, the map's span
    double bpm = 0;
    int matras = 0;
    int cycles = 0;
    // The N × K beats: beat 0 is frame 0, where the loop starts.
    std::vector<int64_t> beatFrames;
    // 0..1: how well a stroke supports each beat (0 on a rest, placed by the tempo; 0 too
    // where a stroke lies near the beat but the map does not meet it).
    std::vector<double> confidence;
    // The beats on strokes whose confidence is below kUnsureBelow.
    std::vector<int> unsure;
    // Where the first sam lies when it comes more than 10 ms after the start.
    std::optional<int64_t> trimStart;
    // Where the last whole cycle ends when the sound runs on past it, or runs into the stroke
    // of the next sam, which the loop's wrap would cut.
    std::optional<int64_t> trimEnd;
    // Two tempi that fit the recording equally well, the one drafted first; empty when one
    // clearly does.
    std::vector<double> candidateBpm;
    // What a person preparing the map should know of it, one sentence each.
    std::vector<std::string> warnings;
};

struct DraftOutcome {
    std::optional<BeatmapDraft> draft;
    std::string error; // why there is no draft
};

// What is wrong with a request of `matras` beats and `cycles` cycles, empty when nothing is.
std::string CheckBeatsAndCycles(int matras, std::optional<int> cycles);

// `cycles` empty: as many whole cycles as the recording holds at the tempo found (at most as
// many as a beat map holds).
DraftOutcome DraftBeatmap(const RecordingStrokes& recording, const DraftRequest& request);

} // namespace analysis
