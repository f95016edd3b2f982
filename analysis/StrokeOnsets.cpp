#include "analysis/StrokeOnsets.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// The envelope: the peak of the signal's first difference (which the noise of an attack fills
// and the low partials of a decaying stroke hardly touch) over short blocks, compared with the
// peak over the blocks just before.
constexpr double kBlockSeconds = 0.0005;
constexpr int kLookbackBlocks = 40; // 20 ms
constexpr int kGuardBlocks = 2;
// An attack at least doubles the envelope; it begins where the envelope passes this fraction
// of the way from the level before it to its peak.
constexpr float kAttackRise = 2.0f;
constexpr float kAttackFraction = 0.25f;
constexpr float kEnvelopeFloor = 1e-4f; // about -80 dB: below it is silence
// A small rise just before a much larger one is the larger one's first edge, or the noise a
// lossy coder spreads before an attack: the first block within this many (12 ms) that rises by
// this share of the largest rise among them begins the stroke.
constexpr int kFirstRiseBlocks = 24;
constexpr float kFirstRiseShare = 0.25f;
constexpr int kRiseTopBlocks = 4;
constexpr int kMaxWalkBackBlocks = 20; // 10 ms
// A stroke's strength: its peak over this long after the attack, less the peak before it.
constexpr int kStrengthBlocks = 30; // 15 ms
// Two rises closer than this are one stroke.
constexpr int kSameStrokeBlocks = 30; // 15 ms
// What rises by less than this share of the recording's peak is the ripple of a decaying
// sound, no stroke.
constexpr float kQuietShare = 0.01f;
constexpr double kStartSeconds = 0.001;
// How far past a block the finder must see before deciding on it.
constexpr int kLookahead = kFirstRiseBlocks + kRiseTopBlocks + kStrengthBlocks + 2;
// The blocks kept behind the one being looked at, and how many may gather before the older
// ones are dropped.
constexpr int kKeptBlocks = kLookbackBlocks + kMaxWalkBackBlocks + kStrengthBlocks + 8;
constexpr size_t kForgetAt = 8192;

} // namespace

StrokeOnsetFinder::StrokeOnsetFinder(uint32_t rate)
    : rate_(rate), blockFrames_(std::max(1, int(std::lround(kBlockSeconds * rate)))) {}

void StrokeOnsetFinder::Feed(std::span<const float> samples) {
    const auto startFrames = int64_t(std::llround(kStartSeconds * rate_));
    for (const float x : samples) {
        const float difference = std::fabs(x - previous_);
        previous_ = x;
        const float level = std::fabs(x);
        peak_ = std::max(peak_, level);
        if (frames_ < startFrames)
            startLevel_ = std::max(startLevel_, level);
        ++frames_;
        samples_.push_back(x);
        blockDifference_ = std::max(blockDifference_, difference);
        blockLevel_ = std::max(blockLevel_, level);
        if (++blockFill_ == blockFrames_)
            AddBlock(blockDifference_, blockLevel_);
    }
}

RecordingStrokes StrokeOnsetFinder::Finish() {
    if (blockFill_ > 0)
        AddBlock(blockDifference_, blockLevel_);
    const int64_t end = blockBase_ + int64_t(envelope_.size());
    while (examined_ < end)
        Examine(examined_++);
    RecordingStrokes found;
    found.rate = rate_;
    found.frames = frames_;
    found.peak = peak_;
    found.startLevel = startLevel_;
    const float quiet = kQuietShare * peak_;
    for (const StrokeOnset& onset : onsets_)
        if (onset.strength >= quiet)
            found.onsets.push_back(onset);
    onsets_.clear();
    return found;
}

void StrokeOnsetFinder::AddBlock(float differencePeak, float levelPeak) {
    envelope_.push_back(differencePeak);
    level_.push_back(levelPeak);
    blockFill_ = 0;
    blockDifference_ = 0;
    blockLevel_ = 0;
    const int64_t end = blockBase_ + int64_t(envelope_.size());
    while (examined_ + kLookahead < end)
        Examine(examined_++);
    if (envelope_.size() >= kForgetAt)
        Forget();
}

void StrokeOnsetFinder::Forget() {
    const int64_t keepFrom = std::max(blockBase_, examined_ - kKeptBlocks);
    const auto drop = size_t(keepFrom - blockBase_);
    envelope_.erase(envelope_.begin(), envelope_.begin() + long(drop));
    level_.erase(level_.begin(), level_.begin() + long(drop));
    blockBase_ = keepFrom;
    const int64_t keepFrame = keepFrom * blockFrames_;
    samples_.erase(samples_.begin(), samples_.begin() + long(keepFrame - sampleBase_));
    sampleBase_ = keepFrame;
}

float StrokeOnsetFinder::Envelope(int64_t block) const {
    const int64_t i = block - blockBase_;
    return i >= 0 && i < int64_t(envelope_.size()) ? envelope_[size_t(i)] : 0.0f;
}

float StrokeOnsetFinder::Level(int64_t block) const {
    const int64_t i = block - blockBase_;
    return i >= 0 && i < int64_t(level_.size()) ? level_[size_t(i)] : 0.0f;
}

float StrokeOnsetFinder::Background(int64_t block) const {
    float level = 0;
    for (int64_t c = block - kLookbackBlocks; c <= block - kGuardBlocks; ++c)
        level = std::max(level, Envelope(c));
    return level;
}

float StrokeOnsetFinder::Rise(int64_t block) const {
    const float e = Envelope(block);
    const float background = Background(block);
    return e >= kAttackRise * background && e > kEnvelopeFloor ? e - background : 0.0f;
}

void StrokeOnsetFinder::Examine(int64_t block) {
    if (block < quietUntil_ || Rise(block) <= 0)
        return;
    Emit(block);
}

void StrokeOnsetFinder::Emit(int64_t block) {
    float largest = 0;
    for (int64_t b = block; b < block + kFirstRiseBlocks; ++b)
        largest = std::max(largest, Rise(b));
    int64_t at = block;
    while (Rise(at) < kFirstRiseShare * largest)
        ++at;
    // On to the top of that rise.
    const int64_t top = at + kRiseTopBlocks;
    while (at < top && Rise(at + 1) > Rise(at))
        ++at;
    const float background = Background(at);

    // Back to the first block of the rise, then to its first sample over the threshold.
    const float threshold = background + kAttackFraction * (Envelope(at) - background);
    const int64_t walkLimit = std::max({at - kMaxWalkBackBlocks, quietUntil_ - 1, blockBase_});
    int64_t b = at;
    while (b - 1 > walkLimit && Envelope(b - 1) > threshold)
        --b;
    auto sample = [&](int64_t n) { return samples_[size_t(n - sampleBase_)]; };
    const int64_t blockStart = b * blockFrames_;
    const int64_t blockEnd = std::min(frames_, blockStart + blockFrames_);
    int64_t attack = blockStart;
    auto difference = [&](int64_t n) {
        return n <= 0 ? std::fabs(sample(0)) : std::fabs(sample(n) - sample(n - 1));
    };
    while (attack < blockEnd - 1 && difference(attack) <= threshold)
        ++attack;

    // How much the stroke adds to what still rings from the strokes before it.
    float ringing = 0;
    for (int64_t c = b - kStrengthBlocks; c < b; ++c)
        ringing = std::max(ringing, Level(c));
    float rising = 0;
    for (int64_t n = blockStart; n < blockEnd; ++n) {
        float& peak = n < attack ? ringing : rising;
        peak = std::max(peak, std::fabs(sample(n)));
    }
    for (int64_t c = b + 1; c < b + kStrengthBlocks; ++c)
        rising = std::max(rising, Level(c));
    onsets_.push_back({attack, std::max(rising - ringing, kEnvelopeFloor)});
    quietUntil_ = b + kSameStrokeBlocks;
}

RecordingStrokes FindStrokeOnsets(std::span<const float> samples, uint32_t rate) {
    StrokeOnsetFinder finder(rate);
    finder.Feed(samples);
    return finder.Finish();
}

} // namespace analysis
