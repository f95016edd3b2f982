#include "analysis/BeatmapDraft.h"

#include "analysis/BeatGrid.h"
#include "analysis/BeatLevel.h"
#include "analysis/StrokeOnsets.h"
#include "analysis/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace analysis {

namespace {

// A beat lies this far before its stroke's attack, so that no slice cuts into a stroke's start
// even when the attack is found a little late.
constexpr double kAttackLeadSeconds = 0.003;
// A first stroke later than this after the start, or a sound running on this long past its
// last whole cycle, is reported for trimming.
constexpr double kTrimSeconds = 0.010;
// A recording may end this share of a beat short of its last cycle and still hold it.
constexpr double kEndSlack = 0.25;
constexpr float kSilencePeak = 1e-4f; // about -80 dB

std::string Bpm(double bpm) {
    std::ostringstream text;
    text.precision(1);
    text << std::fixed << bpm;
    return text.str();
}

DraftOutcome Failure(std::string error) {
    return {std::nullopt, std::move(error)};
}

double MedianStrength(const BeatGrid& grid, const std::vector<StrokeOnset>& onsets, size_t beats) {
    std::vector<float> strengths;
    for (size_t k = 0; k < beats && k < grid.stroke.size(); ++k)
        if (grid.stroke[k] >= 0)
            strengths.push_back(onsets[size_t(grid.stroke[k])].strength);
    if (strengths.empty())
        return 0;
    std::nth_element(strengths.begin(), strengths.begin() + long(strengths.size() / 2),
                     strengths.end());
    return strengths[strengths.size() / 2];
}

} // namespace

std::string CheckBeatsAndCycles(int matras, std::optional<int> cycles) {
    if (matras < kMinMatras || matras > kMaxMatras)
        return "--beats must be between 1 and 254";
    if (cycles && (*cycles < 1 || int64_t(matras) * *cycles > kMaxMapBeats))
        return "--cycles must be at least 1, and beats times cycles at most 511 (what a beat "
               "map holds)";
    return {};
}

DraftOutcome DraftBeatmap(const RecordingStrokes& recording, int matras,
                          std::optional<int> cycles) {
    if (std::string problem = CheckBeatsAndCycles(matras, cycles); !problem.empty())
        return Failure(std::move(problem));
    const double length = recording.Seconds();
    if (recording.peak < kSilencePeak)
        return Failure("the sound is silent");
    if (length < matras * 60.0 / kMaxBpm)
        return Failure("the sound is shorter than one cycle of " + std::to_string(matras) +
                       " beats at any tempo up to 300 beats per minute");

    const std::vector<StrokeOnset>& onsets = recording.onsets;
    const std::vector<double> seconds = OnsetSeconds(onsets, recording.rate);
    const double pulse = EstimatePulsePeriod(onsets, recording.rate);
    if (pulse <= 0)
        return Failure("no steady beat found: the strokes do not repeat");
    BeatGrid grid = ChooseBeatLevel(seconds, onsets, length, pulse,
                                    cycles ? std::optional<int>(matras * *cycles) : std::nullopt);

    // The tempo over the beats inside the recording.
    size_t inside = 0;
    while (inside < grid.times.size() && grid.times[inside] < length)
        ++inside;
    if (inside < 2)
        return Failure("no steady beat found");
    const double heardBpm = 60.0 * double(inside - 1) / (grid.times[inside - 1] - grid.times[0]);
    if (!(heardBpm >= kMinBpm && heardBpm <= kMaxBpm))
        return Failure("the tempo found, " + Bpm(heardBpm) +
                       " beats per minute, is outside 30 to 300");

    const double slack = kEndSlack * 60.0 / heardBpm;
    int whole = 0;
    while (size_t(matras) * (whole + 1) < grid.times.size() &&
           grid.times[size_t(matras) * (whole + 1)] <= length + slack)
        ++whole;
    if (whole < 1)
        return Failure("the sound holds less than one whole cycle of " + std::to_string(matras) +
                       " beats at the tempo found (" + Bpm(heardBpm) + " beats per minute)");
    if (cycles && *cycles > whole)
        return Failure("the sound holds " + std::to_string(whole) + " whole cycles of " +
                       std::to_string(matras) + " beats at the tempo found (" + Bpm(heardBpm) +
                       " beats per minute), not " + std::to_string(*cycles));
    const int k = cycles ? *cycles : std::min(whole, kMaxMapBeats / matras);
    const size_t beats = size_t(matras) * size_t(k);

    const uint32_t rate = recording.rate;
    const int64_t lead = std::llround(kAttackLeadSeconds * rate);
    const double tolerance = StrokeTolerance(grid.period);
    // A recording that ends where its last cycle does ends on a beat: the rests before it are
    // placed between their strokes and that end.
    if (std::abs(grid.times[beats] - length) <= tolerance)
        AnchorBeat(grid, seconds, int(beats), length);
    const double usual = MedianStrength(grid, onsets, beats + 1);

    // Beat 0 .. N·K, the last one being where the loop's last cycle ends.
    std::vector<int64_t> placed;
    std::vector<double> confidence;
    std::vector<double> strokeAt; // the stroke's attack in seconds, -1 on a rest
    for (size_t b = 0; b <= beats; ++b) {
        const double t = grid.times[b];
        std::optional<StrokeOnset> stroke;
        if (grid.stroke[b] >= 0)
            stroke = onsets[size_t(grid.stroke[b])];
        if (stroke) {
            const double at = double(stroke->attack) / rate;
            const double nearness = std::max(0.0, 1.0 - std::abs(at - t) / tolerance);
            const double strength = usual > 0 ? std::min(1.0, stroke->strength / usual) : 1.0;
            placed.push_back(stroke->attack - lead);
            confidence.push_back(nearness * strength);
            strokeAt.push_back(at);
        } else {
            // A rest: by the tempo alone.
            placed.push_back(std::llround(t * rate));
            confidence.push_back(0);
            strokeAt.push_back(-1);
        }
    }

    BeatmapDraft draft;
    draft.rate = rate;
    draft.frames = recording.frames;
    draft.matras = matras;
    draft.cycles = k;
    draft.bpm = 60.0 * double(beats) / (grid.times[beats] - grid.times[0]);
    const double firstAt = strokeAt[0] >= 0 ? strokeAt[0] : grid.times[0];
    if (firstAt > kTrimSeconds)
        draft.trimStart = std::max<int64_t>(0, placed[0]);
    if (double(draft.frames - placed[beats]) / rate > kTrimSeconds)
        draft.trimEnd = placed[beats];
    draft.beatFrames.assign(placed.begin(), placed.begin() + long(beats));
    draft.beatFrames[0] = 0;
    draft.confidence.assign(confidence.begin(), confidence.begin() + long(beats));
    for (size_t b = 1; b < beats; ++b)
        if (draft.beatFrames[b] <= draft.beatFrames[b - 1] || draft.beatFrames[b] >= draft.frames)
            return Failure("no steady beat found: the beats found do not rise through the sound");
    return {draft, {}};
}

} // namespace analysis
