#include "hosts/orvex-host/StrokeOnsets.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace host {

namespace {

// The detector runs at about 22 kHz whatever the file's rate: strokes announce themselves well
// below that, and it halves the detector's work on common rates.
constexpr uint32_t kDetectorMinRate = 20000;
constexpr uint_t kDetectorWindow = 512;
constexpr uint_t kDetectorHop = 256;
constexpr smpl_t kDetectorSilenceDb = -70;
constexpr const char* kDetectorMethod = "hfc";

// aubio reports an onset some 10 to 15 ms before the attack it has seen (its delay is
// generous), after a rest sometimes 60 ms and more, rarely after it: the attack is looked for
// from a little before to well after the reported frame.
constexpr double kSearchBeforeSeconds = 0.015;
constexpr double kSearchAfterSeconds = 0.075;
// The detector also fires on the faint ripples of a decaying sound: what rises by less than
// this share of the recording's peak is no stroke.
constexpr float kQuietShare = 0.01f;

// The attack finder's envelope: the peak of the signal's first difference (which the noise
// of an attack fills and the low partials of a decaying stroke hardly touch) over short
// blocks, compared with the peak over the blocks just before.
constexpr double kBlockSeconds = 0.0005;
constexpr double kLookbackSeconds = 0.020;
constexpr int kGuardBlocks = 2;
// An attack at least doubles the envelope; it begins where the envelope passes this fraction
// of the way from the level before it to its peak.
constexpr float kAttackRise = 2.0f;
constexpr float kAttackFraction = 0.25f;
constexpr float kEnvelopeFloor = 1e-4f; // about -80 dB: below it is silence
constexpr double kMaxWalkBackSeconds = 0.010;
constexpr float kFirstRiseShare = 0.25f;
constexpr int kRiseTopBlocks = 4;
constexpr double kStrengthSeconds = 0.015;
// Two reports closer than this are one stroke.
constexpr double kSameStrokeSeconds = 0.015;

struct AubioOnset {
    aubio_onset_t* onset;
    fvec_t* input;
    fvec_t* output;
    AubioOnset(uint32_t rate)
        : onset(new_aubio_onset(kDetectorMethod, kDetectorWindow, kDetectorHop, rate)),
          input(new_fvec(kDetectorHop)), output(new_fvec(1)) {}
    ~AubioOnset() {
        if (onset)
            del_aubio_onset(onset);
        del_fvec(input);
        del_fvec(output);
    }
    AubioOnset(const AubioOnset&) = delete;
    AubioOnset& operator=(const AubioOnset&) = delete;
};

float Difference(const std::vector<float>& x, int64_t n) {
    return n <= 0 ? std::fabs(x[0]) : std::fabs(x[size_t(n)] - x[size_t(n - 1)]);
}

} // namespace

std::optional<StrokeOnset> FindAttack(const MonoRecording& recording, int64_t from, int64_t to) {
    const std::vector<float>& x = recording.samples;
    const int64_t frames = recording.Frames();
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames);
    if (from >= to)
        return std::nullopt;
    const int64_t block = std::max<int64_t>(1, std::llround(kBlockSeconds * recording.rate));
    const int64_t lookback = std::llround(kLookbackSeconds / kBlockSeconds);

    // Envelope blocks from `first` (lookback included) to the block that holds `to`.
    const int64_t firstBlock = from / block - lookback;
    const int64_t lastBlock = (to - 1) / block + 1;
    std::vector<float> envelope(size_t(lastBlock - firstBlock + 1), 0.0f);
    for (int64_t b = std::max<int64_t>(firstBlock, 0); b <= lastBlock; ++b) {
        float peak = 0;
        for (int64_t n = b * block; n < std::min(frames, (b + 1) * block); ++n)
            peak = std::max(peak, Difference(x, n));
        envelope[size_t(b - firstBlock)] = peak;
    }
    auto env = [&](int64_t b) { return envelope[size_t(b - firstBlock)]; };
    auto before = [&](int64_t b) {
        float level = 0;
        for (int64_t c = b - lookback; c <= b - kGuardBlocks; ++c)
            level = std::max(level, env(c));
        return level;
    };

    // The first block that rises clearly, by a good share of the window's largest rise: the
    // window may reach into the next stroke, which must not be taken for this one.
    const int64_t firstSearched = from / block;
    const int64_t lastSearched = (to - 1) / block;
    std::vector<float> rises(size_t(lastSearched - firstSearched + 1), 0.0f);
    std::vector<float> levels(rises.size(), 0.0f);
    float largest = 0;
    for (int64_t b = firstSearched; b <= lastSearched; ++b) {
        const float level = before(b);
        const size_t i = size_t(b - firstSearched);
        levels[i] = level;
        if (env(b) >= kAttackRise * level && env(b) > kEnvelopeFloor)
            rises[i] = env(b) - level;
        largest = std::max(largest, rises[i]);
    }
    if (largest <= 0)
        return std::nullopt;
    size_t at = 0;
    while (rises[at] < kFirstRiseShare * largest)
        ++at;
    // On to the top of that rise.
    const size_t top = std::min(rises.size() - 1, at + size_t(kRiseTopBlocks));
    while (at < top && rises[at + 1] > rises[at])
        ++at;
    const int64_t peakBlock = firstSearched + int64_t(at);
    const float background = levels[at];

    // Back to the first block of the rise, then to its first sample over the threshold.
    const float threshold = background + kAttackFraction * (env(peakBlock) - background);
    const int64_t walkLimit = std::max<int64_t>(
        firstBlock + lookback - 1, peakBlock - std::llround(kMaxWalkBackSeconds / kBlockSeconds));
    int64_t b = peakBlock;
    while (b - 1 > walkLimit && env(b - 1) > threshold)
        --b;
    int64_t attack = b * block;
    while (attack < std::min(frames, (b + 1) * block) - 1 && Difference(x, attack) <= threshold)
        ++attack;

    // How much the stroke adds to what still rings from the strokes before it.
    const int64_t span = std::llround(kStrengthSeconds * recording.rate);
    auto peakOver = [&](int64_t begin, int64_t end) {
        float level = 0;
        for (int64_t n = std::max<int64_t>(begin, 0); n < std::min(end, frames); ++n)
            level = std::max(level, std::fabs(x[size_t(n)]));
        return level;
    };
    const float ringing = peakOver(attack - span, attack);
    const float strength = std::max(peakOver(attack, attack + span) - ringing, kEnvelopeFloor);
    return StrokeOnset{attack, strength};
}

std::vector<StrokeOnset> FindStrokeOnsets(const MonoRecording& recording) {
    std::vector<StrokeOnset> onsets;
    if (recording.rate == 0 || recording.samples.empty())
        return onsets;
    const uint32_t step = std::max<uint32_t>(1, recording.rate / kDetectorMinRate);
    AubioOnset detector(recording.rate / step);
    if (!detector.onset)
        return onsets;
    aubio_onset_set_silence(detector.onset, kDetectorSilenceDb);

    const std::vector<float>& x = recording.samples;
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    const float quiet = kQuietShare * peak;
    const int64_t before = std::llround(kSearchBeforeSeconds * recording.rate);
    const int64_t after = std::llround(kSearchAfterSeconds * recording.rate);
    const int64_t sameStroke = std::llround(kSameStrokeSeconds * recording.rate);
    const size_t hopFrames = size_t(kDetectorHop) * step;
    int64_t searchFrom = 0;
    for (size_t start = 0; start + hopFrames <= x.size(); start += hopFrames) {
        // Each detector sample is the mean of `step` frames: a plain low-pass before decimation.
        for (uint_t i = 0; i < kDetectorHop; ++i) {
            float sum = 0;
            for (uint32_t j = 0; j < step; ++j)
                sum += x[start + i * step + j];
            detector.input->data[i] = sum / float(step);
        }
        aubio_onset_do(detector.onset, detector.input, detector.output);
        if (detector.output->data[0] == 0)
            continue;
        const int64_t reported = int64_t(aubio_onset_get_last(detector.onset)) * step;
        const auto found =
            FindAttack(recording, std::max(searchFrom, reported - before), reported + after);
        if (!found || found->strength < quiet)
            continue;
        if (!onsets.empty() && found->attack - onsets.back().attack < sameStroke) {
            onsets.back().strength = std::max(onsets.back().strength, found->strength);
            continue;
        }
        if (!onsets.empty() && found->attack < onsets.back().attack)
            continue;
        onsets.push_back(*found);
        searchFrom = found->attack + sameStroke;
    }
    return onsets;
}

} // namespace host
