#include "analysis/StrokeOnsets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analysis {

namespace {

// Each band's envelope is its peak over short blocks, compared with the peak over the blocks
// just before.
constexpr double kBlockSeconds = 0.0005;
constexpr int kLookbackBlocks = 40; // 20 ms: a period of the lowest bass partials
constexpr int kGuardBlocks = 2;
// The bass band lies below this.
constexpr double kBassHz = 200;
// An attack at least doubles a band's envelope; it begins where the envelope passes this
// fraction of the way from the level before it to its peak.
constexpr float kAttackRise = 2.0f;
// The whole sound's peak rises less over a ringing drum: a tin over a dha's ring.
constexpr float kLevelRise = 1.6f;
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
// The attack noise's rise counted at this share: a noise's first difference peaks at about
// twice its own peak.
constexpr float kNoiseShare = 0.5f;
// Two rises closer than this are one stroke.
constexpr int kSameStrokeBlocks = 30; // 15 ms
// What rises by less than this share of the recording's peak is the ripple of a decaying
// sound, no stroke.
constexpr float kQuietShare = 0.01f;
// How far past a block the finder must see before deciding on it.
constexpr int kLookahead = kFirstRiseBlocks + kRiseTopBlocks + kStrengthBlocks + 2;
// The blocks kept behind the one being looked at, and how many may gather before the older
// ones are dropped.
constexpr int kKeptBlocks = kLookbackBlocks + kMaxWalkBackBlocks + kStrengthBlocks + 8;
constexpr size_t kForgetAt = 8192;

} // namespace

StrokeOnsetFinder::StrokeOnsetFinder(uint32_t rate)
    : rate_(rate), blockFrames_(std::max(1, int(std::lround(kBlockSeconds * rate)))),
      lowCoefficient_(rate ? float(1 - std::exp(-2 * std::numbers::pi * kBassHz / rate)) : 1),
      high_{kAttackRise, {}, {}, 0}, bass_{kAttackRise, {}, {}, 0}, whole_{kLevelRise, {}, {}, 0} {}

void StrokeOnsetFinder::Feed(std::span<const float> samples) {
    for (const float x : samples) {
        const float level = std::fabs(x);
        peak_ = std::max(peak_, level);
        blockLevel_ = std::max(blockLevel_, level);
        const float difference = std::fabs(x - previous_);
        previous_ = x;
        low_ += lowCoefficient_ * (x - low_);
        const float bass = std::fabs(low_);
        high_.values.push_back(difference);
        high_.blockPeak = std::max(high_.blockPeak, difference);
        bass_.values.push_back(bass);
        bass_.blockPeak = std::max(bass_.blockPeak, bass);
        whole_.values.push_back(level);
        whole_.blockPeak = std::max(whole_.blockPeak, level);
        ++frames_;
        if (++blockFill_ == blockFrames_)
            AddBlock();
    }
}

RecordingStrokes StrokeOnsetFinder::Finish() {
    if (blockFill_ > 0)
        AddBlock();
    const int64_t end = blockBase_ + int64_t(level_.size());
    while (examined_ < end)
        Examine(examined_++);
    RecordingStrokes found;
    found.rate = rate_;
    found.frames = frames_;
    found.peak = peak_;
    const float quiet = kQuietShare * peak_;
    for (const StrokeOnset& onset : onsets_)
        if (onset.strength >= quiet)
            found.onsets.push_back(onset);
    onsets_.clear();
    return found;
}

void StrokeOnsetFinder::AddBlock() {
    for (Band* band : {&high_, &bass_, &whole_}) {
        band->envelope.push_back(band->blockPeak);
        band->blockPeak = 0;
    }
    level_.push_back(blockLevel_);
    blockLevel_ = 0;
    blockFill_ = 0;
    const int64_t end = blockBase_ + int64_t(level_.size());
    while (examined_ + kLookahead < end)
        Examine(examined_++);
    if (level_.size() >= kForgetAt)
        Forget();
}

void StrokeOnsetFinder::Forget() {
    const int64_t keepFrom = std::max(blockBase_, examined_ - kKeptBlocks);
    const auto drop = long(keepFrom - blockBase_);
    const int64_t keepFrame = keepFrom * blockFrames_;
    const auto dropFrames = long(keepFrame - sampleBase_);
    for (Band* band : {&high_, &bass_, &whole_}) {
        band->envelope.erase(band->envelope.begin(), band->envelope.begin() + drop);
        band->values.erase(band->values.begin(), band->values.begin() + dropFrames);
    }
    level_.erase(level_.begin(), level_.begin() + drop);
    blockBase_ = keepFrom;
    sampleBase_ = keepFrame;
}

float StrokeOnsetFinder::Envelope(const Band& band, int64_t block) const {
    const int64_t i = block - blockBase_;
    return i >= 0 && i < int64_t(band.envelope.size()) ? band.envelope[size_t(i)] : 0.0f;
}

float StrokeOnsetFinder::Level(int64_t block) const {
    const int64_t i = block - blockBase_;
    return i >= 0 && i < int64_t(level_.size()) ? level_[size_t(i)] : 0.0f;
}

float StrokeOnsetFinder::Background(const Band& band, int64_t block) const {
    float level = 0;
    for (int64_t c = block - kLookbackBlocks; c <= block - kGuardBlocks; ++c)
        level = std::max(level, Envelope(band, c));
    return level;
}

float StrokeOnsetFinder::Rise(const Band& band, int64_t block) const {
    const float e = Envelope(band, block);
    const float background = Background(band, block);
    return e >= band.rise * background && e > kEnvelopeFloor ? e - background : 0.0f;
}

void StrokeOnsetFinder::Examine(int64_t block) {
    if (block < quietUntil_)
        return;
    if (Rise(high_, block) > 0)
        Emit(high_, block);
    else if (Rise(bass_, block) > 0)
        Emit(bass_, block);
    else if (Rise(whole_, block) > 0)
        Emit(whole_, block);
}

void StrokeOnsetFinder::Emit(const Band& band, int64_t block) {
    float largest = 0;
    for (int64_t b = block; b < block + kFirstRiseBlocks; ++b)
        largest = std::max(largest, Rise(band, b));
    int64_t at = block;
    while (Rise(band, at) < kFirstRiseShare * largest)
        ++at;
    // On to the top of that rise.
    const int64_t top = at + kRiseTopBlocks;
    while (at < top && Rise(band, at + 1) > Rise(band, at))
        ++at;
    const float background = Background(band, at);

    // Back to the first block of the rise, then to its first sample over the threshold.
    const float threshold = background + kAttackFraction * (Envelope(band, at) - background);
    const int64_t walkLimit = std::max({at - kMaxWalkBackBlocks, quietUntil_ - 1, blockBase_});
    int64_t b = at;
    while (b - 1 > walkLimit && Envelope(band, b - 1) > threshold)
        --b;
    const int64_t blockStart = b * blockFrames_;
    const int64_t blockEnd = std::min(frames_, blockStart + blockFrames_);
    int64_t attack = blockStart;
    while (attack < blockEnd - 1 && band.values[size_t(attack - sampleBase_)] <= threshold)
        ++attack;

    // How much the stroke adds to what still rings from the strokes before it: how far its
    // peak rises over the ringing, or for a stroke that stops the ringing of its own drum (and
    // so adds little to the peak), how far its attack's noise rises over the ringing's.
    float ringing = 0;
    for (int64_t c = b - kStrengthBlocks; c < b; ++c)
        ringing = std::max(ringing, Level(c));
    float rising = 0;
    float noise = 0;
    for (int64_t c = b; c < b + kStrengthBlocks; ++c) {
        rising = std::max(rising, Level(c));
        noise = std::max(noise, Envelope(high_, c));
    }
    const float strength = std::max(rising - ringing, kNoiseShare * (noise - Background(high_, b)));
    onsets_.push_back({attack, std::max(strength, kEnvelopeFloor)});
    quietUntil_ = b + kSameStrokeBlocks;
}

RecordingStrokes FindStrokeOnsets(std::span<const float> samples, uint32_t rate) {
    StrokeOnsetFinder finder(rate);
    finder.Feed(samples);
    return finder.Finish();
}

} // namespace analysis
