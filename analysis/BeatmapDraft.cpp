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
// even when the attack is found a little late: a recorded hit may begin a few milliseconds
// below its main rise, under the ringing of the hits before it. In the middle of the 10 ms
// before an attack and the 1 ms after it that a beat may lie in.
constexpr double kAttackLeadSeconds = 0.0045;
// A first stroke later than this after the start, or a sound running on this long past its
// last whole cycle, is reported for trimming.
constexpr double kTrimSeconds = 0.010;
// A recording may end this share of a beat short of its last cycle and still hold it.
constexpr double kEndSlack = 0.25;
constexpr float kSilencePeak = 1e-4f; // about -80 dB
// A beat without a stroke of its own is a rest unless a stroke this share of the usual one lies
// within this share of a beat of it: then the map has run past that stroke.
constexpr double kMissedShare = 0.5;
constexpr double kMissedReach = 0.4;
// A stroke this share of the usual one is a clear stroke.
constexpr double kClearShare = 0.25;
// A beat may lie this long after its stroke's first sample.
constexpr double kLatestAfterAttack = 0.001;
// The opening is laid against a stroke's level shape over this many blocks, from the third on
// (where in its first block an attack begins moves that block's level, and the next one's).
constexpr int kMatchedBlocks = 10;
constexpr int kSkippedBlocks = 2;
// It opens inside the stroke when it runs like it from the end's cut by this share of how it
// runs like it from the attack: clearly, for a loop whose start is on the attack must keep it.
constexpr double kCutMatch = 0.45;
// A sound that starts this many times louder than what rings before its strokes' attacks, and
// does not rise over its first two milliseconds to ten times its start, starts inside a stroke.
// A start on an attack starts at the ringing's level or rises from its first sample on.
constexpr float kCutStartOverRinging = 3.0f;
constexpr float kCutStartOverEarly = 0.1f;
constexpr float kAudibleShare = 0.01f;

std::string Bpm(double bpm, int decimals = 1) {
    std::ostringstream text;
    text.precision(decimals);
    text << std::fixed << bpm;
    return text.str();
}

std::string Ms(double seconds) {
    return Bpm(seconds * 1000);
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

bool StrongStrokeNear(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
                      double center, double reach, double strength) {
    for (auto it = std::lower_bound(seconds.begin(), seconds.end(), center - reach);
         it != seconds.end() && *it <= center + reach; ++it)
        if (onsets[size_t(it - seconds.begin())].strength >= strength)
            return true;
    return false;
}

// The mean difference of two runs of levels, each as a share of its own mean.
double ShapeDifference(const float* a, const float* b) {
    double meanA = 0, meanB = 0;
    for (int k = 0; k < kMatchedBlocks; ++k) {
        meanA += a[k];
        meanB += b[k];
    }
    if (meanA <= 0 || meanB <= 0)
        return 1;
    double difference = 0;
    for (int k = 0; k < kMatchedBlocks; ++k)
        difference += std::abs(a[k] / meanA - b[k] / meanB);
    return difference;
}

// Whether the recording opens `seconds` into a stroke like `stroke` rather than on its attack:
// whether its level runs clearly more like the stroke's from that far in than from its start.
bool OpensInside(const RecordingStrokes& recording, const StrokeOnset& stroke, double seconds) {
    const auto shift = int(std::lround(seconds * recording.rate / recording.shapeBlockFrames));
    if (recording.shapeBlockFrames <= 0 || shift < 1 ||
        kSkippedBlocks + shift + kMatchedBlocks > kShapeBlocks)
        return false;
    const float* opening = recording.opening.data() + kSkippedBlocks;
    const float* shape = stroke.shape.data() + kSkippedBlocks;
    return ShapeDifference(opening, shape + shift) < kCutMatch * ShapeDifference(opening, shape);
}

// Whether the sound starts inside a stroke's body or tail rather than on silence, on what rings
// between strokes, or on an attack.
bool StartsInsideAStroke(const RecordingStrokes& recording) {
    if (recording.startLevel < kAudibleShare * recording.peak ||
        recording.startLevel < kCutStartOverEarly * recording.earlyLevel ||
        recording.onsets.size() < 2)
        return false;
    std::vector<float> ringing;
    for (size_t s = 1; s < recording.onsets.size(); ++s)
        ringing.push_back(recording.onsets[s].before);
    std::nth_element(ringing.begin(), ringing.begin() + long(ringing.size() / 2), ringing.end());
    return recording.startLevel > kCutStartOverRinging * ringing[ringing.size() / 2];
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

DraftOutcome DraftBeatmap(const RecordingStrokes& recording, const DraftRequest& request) {
    const int matras = request.matras;
    const std::optional<int> cycles = request.cycles;
    if (std::string problem = CheckBeatsAndCycles(matras, cycles); !problem.empty())
        return Failure(std::move(problem));
    if (!request.accents.empty() && int(request.accents.size()) != matras)
        return Failure("the tala's accents do not give one for each of the " +
                       std::to_string(matras) + " beats");
    const double length = recording.Seconds();
    if (recording.peak < kSilencePeak)
        return Failure("the sound is silent");
    if (length < matras * 60.0 / kMaxBpm)
        return Failure("the sound is shorter than one cycle of " + std::to_string(matras) +
                       " beats at any tempo up to " + Bpm(kMaxBpm, 0) + " beats per minute");

    const std::vector<StrokeOnset>& onsets = recording.onsets;
    const std::vector<double> seconds = OnsetSeconds(onsets, recording.rate);
    const double pulse = EstimatePulsePeriod(onsets, recording.rate);
    if (pulse <= 0)
        return Failure("no steady beat found: the strokes do not repeat");
    const CycleShape shape{matras, cycles ? std::optional<int>(matras * *cycles) : std::nullopt,
                           request.accents};
    LevelChoice choice = ChooseBeatLevel(seconds, onsets, length, pulse, shape);
    BeatGrid& grid = choice.grid;

    // The tempo over the beats inside the recording.
    size_t inside = 0;
    while (inside < grid.times.size() && grid.times[inside] < length)
        ++inside;
    if (inside < 2)
        return Failure("no steady beat found");
    const double heardBpm = 60.0 * double(inside - 1) / (grid.times[inside - 1] - grid.times[0]);
    if (!(heardBpm >= kMinBpm * (1 - kBpmSlack) && heardBpm <= kMaxBpm * (1 + kBpmSlack)))
        return Failure("the tempo found, " + Bpm(heardBpm) + " beats per minute, is outside " +
                       Bpm(kMinBpm, 0) + " to " + Bpm(kMaxBpm, 0));

    // Whole cycles from the first sam on.
    const auto sam = size_t(choice.samBeat);
    const double slack = kEndSlack * 60.0 / heardBpm;
    int whole = 0;
    while (sam + size_t(matras) * (whole + 1) < grid.times.size() &&
           grid.times[sam + size_t(matras) * (whole + 1)] <= length + slack)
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
    const size_t end = sam + beats;

    const uint32_t rate = recording.rate;
    const int64_t lead = std::llround(kAttackLeadSeconds * rate);
    const double tolerance = StrokeTolerance(grid.period);
    // A recording that ends where its last cycle does ends on a beat: the rests before it are
    // placed between their strokes and that end.
    if (std::abs(grid.times[end] - length) <= tolerance && grid.stroke[end] < 0)
        AnchorBeat(grid, seconds, int(end), length);
    const double usual = MedianStrength(grid, onsets, end + 1);

    // Beats sam .. sam + N·K, the last one being where the loop's last cycle ends.
    std::vector<int64_t> placed;
    std::vector<double> confidence;
    std::vector<bool> onStroke;
    std::vector<double> strokeAt; // the stroke's attack in seconds, -1 without one
    for (size_t b = sam; b <= end; ++b) {
        const double t = grid.times[b];
        // Sure within half the tolerance (a hand's spread), less so out to its edge; and sure
        // of a clear stroke, however light a bol it is, less so of a faint one. A faint stroke
        // far from the tempo's time is no beat's own (the ripple of a tail in a rest).
        double nearness = 0;
        double strength = 0;
        if (grid.stroke[b] >= 0) {
            const StrokeOnset& stroke = onsets[size_t(grid.stroke[b])];
            const double at = double(stroke.attack) / rate;
            nearness = std::clamp(2.0 - 2.0 * std::abs(at - t) / tolerance, 0.0, 1.0);
            strength = usual > 0 ? std::min(1.0, stroke.strength / (kClearShare * usual)) : 1.0;
        }
        if (grid.stroke[b] >= 0 && (strength >= 1 || nearness >= 1)) {
            const StrokeOnset& stroke = onsets[size_t(grid.stroke[b])];
            const double at = double(stroke.attack) / rate;
            placed.push_back(stroke.attack - lead);
            confidence.push_back(nearness * strength);
            onStroke.push_back(true);
            strokeAt.push_back(at);
        } else {
            // A rest, placed by the tempo; unless a full stroke lies near, which the map has
            // run past.
            placed.push_back(std::llround(t * rate));
            confidence.push_back(0);
            onStroke.push_back(StrongStrokeNear(seconds, onsets, t, kMissedReach * grid.period,
                                                kMissedShare * usual));
            strokeAt.push_back(-1);
        }
    }

    BeatmapDraft draft;
    draft.rate = rate;
    draft.frames = recording.frames;
    draft.matras = matras;
    draft.cycles = k;
    draft.bpm = 60.0 * double(beats) / (grid.times[end] - grid.times[sam]);
    for (double period : choice.candidates)
        draft.candidateBpm.push_back(60.0 / period);
    const double firstAt = strokeAt[0] >= 0 ? strokeAt[0] : grid.times[sam];
    if (firstAt > kTrimSeconds)
        draft.trimStart = std::max<int64_t>(0, placed[0]);
    if (double(draft.frames - placed[beats]) / rate > kTrimSeconds)
        draft.trimEnd = placed[beats];
    bool startSaid = false;
    // The next sam's stroke begun before the sound ends: the wrap would cut its attack.
    if (strokeAt[beats] >= 0 && std::llround(strokeAt[beats] * rate) < draft.frames &&
        length - strokeAt[beats] <= kTrimSeconds) {
        draft.trimEnd = std::max<int64_t>(0, placed[beats]);
        draft.warnings.push_back("the sound ends " + Ms(length - strokeAt[beats]) +
                                 " ms into a stroke, which the loop's wrap would cut; "
                                 "trimEndFrame ends the last cycle before it");
        // A loop cut as far into sam's stroke at its start: beat 0 lies after that stroke's
        // attack, and the start cuts it too. The loop from the next sam to the last holds.
        const double into = length - strokeAt[beats];
        const int nextSam = grid.stroke[sam + size_t(matras)];
        if (into > kLatestAfterAttack && strokeAt[0] >= 0 && strokeAt[0] <= kLatestAfterAttack &&
            k >= 2 && nextSam >= 0 && OpensInside(recording, onsets[size_t(nextSam)], into)) {
            draft.trimStart = placed[size_t(matras)];
            startSaid = true;
            draft.warnings.push_back("the sound starts as far into sam's stroke, which the "
                                     "loop's start cuts; trimStartFrame starts the first whole "
                                     "cycle at the next sam");
        }
    }
    // A start inside a stroke's body or tail, however the sound ends. A first sam found later
    // already leaves that stroke out; otherwise the next sam does, where one whole cycle follows.
    const std::string cutStart = "the sound starts inside a stroke, which the loop's start cuts; ";
    if (!startSaid && StartsInsideAStroke(recording)) {
        if (draft.trimStart) {
            draft.warnings.push_back(cutStart + "trimStartFrame starts the first whole cycle "
                                                "after it");
        } else if (whole >= 2) {
            draft.trimStart = placed[size_t(matras)];
            draft.warnings.push_back(cutStart + "trimStartFrame starts the first whole cycle at "
                                                "the next sam");
        } else {
            draft.warnings.push_back(cutStart + "it holds one whole cycle, so no trim of its "
                                                "start keeps one");
        }
    }
    draft.beatFrames.assign(placed.begin(), placed.begin() + long(beats));
    draft.beatFrames[0] = 0;
    draft.confidence.assign(confidence.begin(), confidence.begin() + long(beats));
    for (size_t b = 0; b < beats; ++b)
        if (onStroke[b] && confidence[b] < kUnsureBelow)
            draft.unsure.push_back(int(b));
    for (size_t b = 1; b < beats; ++b)
        if (draft.beatFrames[b] <= draft.beatFrames[b - 1] || draft.beatFrames[b] >= draft.frames)
            return Failure("no steady beat found: the beats found do not rise through the sound");
    return {draft, {}};
}

} // namespace analysis
