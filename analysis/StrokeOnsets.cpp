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
// The bass band lies below this; the dayan's bands, an octave wide, around these.
constexpr double kBassHz = 200;
constexpr double kDayanHz[] = {350, 700, 1400, 2800};
constexpr double kOctaveQ = 1.41;
constexpr uint32_t kFilterRate = 11025;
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
// The first edge of a hit, below its main rise, over what sounded before the rise: at most this
// many blocks (5 ms) before it, a share over the level before it.
constexpr int kPrecursorBlocks = 10;
constexpr float kPrecursorRise = 1.25f;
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
constexpr int kLookahead =
    kFirstRiseBlocks + kRiseTopBlocks + std::max(kStrengthBlocks, kShapeBlocks) + 2;
// The blocks kept behind the one being looked at, and how many may gather before the older
// ones are dropped.
constexpr int kKeptBlocks = kLookbackBlocks + kMaxWalkBackBlocks + kStrengthBlocks + 8;
constexpr size_t kForgetAt = 8192;
// The opening's start, the early part after it, and the time before an attack that rings.
constexpr double kStartSeconds = 0.0001;
constexpr double kEarlySeconds = 0.002;
constexpr double kBeforeSeconds = 0.001;

} // namespace

void StrokeOnsetFinder::Band::Run(std::span<const float> samples, int blockFrames) {
    const size_t first = values.size();
    values.resize(first + samples.size());
    float* out = values.data() + first;
    // The state in locals, so that the writes through `out` do not make it be read again.
    float peak = blockPeak;
    int fill = blockFill;
    auto each = [&](auto valueOf) {
        for (const float x : samples) {
            const float value = valueOf(x);
            *out++ = value;
            peak = std::max(peak, value);
            if (++fill == blockFrames) {
                envelope.push_back(peak);
                peak = 0;
                fill = 0;
            }
        }
    };
    switch (kind) {
    case Kind::Difference: {
        auto previous = float(x1);
        each([&](float x) {
            const float value = std::fabs(x - previous);
            previous = x;
            return value;
        });
        x1 = previous;
        break;
    }
    case Kind::Level:
        each([](float x) { return std::fabs(x); });
        break;
    case Kind::Filter: {
        double s1 = x1, s2 = x2, t1 = y1, t2 = y2, total = sum;
        int count = summed;
        float held = last;
        each([&](float x) {
            total += x;
            if (++count == decimation) {
                const double in = total / decimation;
                const double y = b0 * in + b1 * s1 + b2 * s2 - a1 * t1 - a2 * t2;
                s2 = s1;
                s1 = in;
                t2 = t1;
                t1 = y;
                held = float(std::fabs(y));
                total = 0;
                count = 0;
            }
            return held;
        });
        x1 = s1;
        x2 = s2;
        y1 = t1;
        y2 = t2;
        sum = total;
        summed = count;
        last = held;
        break;
    }
    }
    blockPeak = peak;
    blockFill = fill;
}

void StrokeOnsetFinder::Band::EndBlock() {
    envelope.push_back(blockPeak);
    blockPeak = 0;
    blockFill = 0;
}

// The bands below the dayan's highest run at about 11 kHz whatever the file's rate: a quarter
// of the work at common rates.
namespace {

int Decimation(uint32_t rate) {
    return std::max(1, int(rate / kFilterRate));
}

} // namespace

// Second-order sections as the audio cookbook gives them.
StrokeOnsetFinder::Band StrokeOnsetFinder::Lowpass(double hz, uint32_t rate) {
    const int decimation = Decimation(rate);
    const double w = 2 * std::numbers::pi * hz * decimation / rate;
    const double alpha = std::sin(w) / (2 * std::numbers::sqrt2 / 2);
    const double a0 = 1 + alpha;
    Band band(Band::Kind::Filter, kAttackRise, 1);
    band.decimation = decimation;
    band.b0 = (1 - std::cos(w)) / 2 / a0;
    band.b1 = (1 - std::cos(w)) / a0;
    band.b2 = band.b0;
    band.a1 = -2 * std::cos(w) / a0;
    band.a2 = (1 - alpha) / a0;
    return band;
}

StrokeOnsetFinder::Band StrokeOnsetFinder::Bandpass(double hz, uint32_t rate) {
    const int decimation = Decimation(rate);
    const double w = 2 * std::numbers::pi * hz * decimation / rate;
    const double alpha = std::sin(w) / (2 * kOctaveQ);
    const double a0 = 1 + alpha;
    Band band(Band::Kind::Filter, kAttackRise, 1);
    band.decimation = decimation;
    band.b0 = alpha / a0;
    band.b1 = 0;
    band.b2 = -alpha / a0;
    band.a1 = -2 * std::cos(w) / a0;
    band.a2 = (1 - alpha) / a0;
    return band;
}

StrokeOnsetFinder::StrokeOnsetFinder(uint32_t rate)
    : rate_(rate), blockFrames_(std::max(1, int(std::lround(kBlockSeconds * rate)))),
      startFrames_(std::max<int64_t>(1, std::llround(kStartSeconds * rate))),
      earlyFrames_(std::llround(kEarlySeconds * rate)) {
    bands_.emplace_back(Band::Kind::Difference, kAttackRise, kNoiseShare);
    if (rate > 0) {
        bands_.push_back(Lowpass(kBassHz, rate));
        for (double hz : kDayanHz)
            if (hz < 0.4 * rate)
                bands_.push_back(Bandpass(hz, rate));
    }
    bands_.emplace_back(Band::Kind::Level, kLevelRise, 1.0f);
}

void StrokeOnsetFinder::Feed(std::span<const float> samples) {
    for (Band& band : bands_)
        band.Run(samples, blockFrames_);
    for (size_t i = 0; i < samples.size() && frames_ + int64_t(i) < earlyFrames_; ++i) {
        float& level = frames_ + int64_t(i) < startFrames_ ? startLevel_ : earlyLevel_;
        level = std::max(level, std::fabs(samples[i]));
    }
    for (const float x : samples) {
        const float level = std::fabs(x);
        peak_ = std::max(peak_, level);
        blockLevel_ = std::max(blockLevel_, level);
        ++frames_;
        if (++blockFill_ == blockFrames_)
            AddBlock();
    }
}

RecordingStrokes StrokeOnsetFinder::Finish() {
    if (blockFill_ > 0) {
        for (Band& band : bands_)
            band.EndBlock();
        AddBlock();
    }
    const int64_t end = blockBase_ + int64_t(level_.size());
    while (examined_ < end)
        Examine(examined_++);
    RecordingStrokes found;
    found.rate = rate_;
    found.frames = frames_;
    found.peak = peak_;
    found.opening = opening_;
    found.shapeBlockFrames = blockFrames_;
    found.startLevel = startLevel_;
    found.earlyLevel = earlyLevel_;
    const float quiet = kQuietShare * peak_;
    for (const StrokeOnset& onset : onsets_)
        if (onset.strength >= quiet)
            found.onsets.push_back(onset);
    onsets_.clear();
    return found;
}

void StrokeOnsetFinder::AddBlock() {
    const int64_t block = blockBase_ + int64_t(level_.size());
    for (Band& band : bands_) {
        // The blocks from kLookbackBlocks before this one to kGuardBlocks before it.
        if (const int64_t entering = block - kGuardBlocks; entering >= blockBase_) {
            const float e = Envelope(band, entering);
            while (!band.window.empty() && Envelope(band, band.window.back()) <= e)
                band.window.pop_back();
            band.window.push_back(entering);
        }
        while (!band.window.empty() && band.window.front() < block - kLookbackBlocks)
            band.window.pop_front();
        band.background.push_back(band.window.empty() ? 0.0f : Envelope(band, band.window.front()));
    }
    if (block < kShapeBlocks)
        opening_[size_t(block)] = blockLevel_;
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
    for (Band& band : bands_) {
        band.envelope.erase(band.envelope.begin(), band.envelope.begin() + drop);
        band.background.erase(band.background.begin(), band.background.begin() + drop);
        band.values.erase(band.values.begin(), band.values.begin() + dropFrames);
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
    const int64_t i = block - blockBase_;
    if (i >= 0 && i < int64_t(band.background.size()))
        return band.background[size_t(i)];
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
    for (const Band& band : bands_) {
        if (Rise(band, block) > 0) {
            Emit(band, block);
            return;
        }
    }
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

    // A hit may begin well below its main rise (a beater's touch, a closer microphone): back on
    // while the sound stays clearly over what it was before the whole rise.
    const float before =
        std::max(kPrecursorRise * Background(band, at - kMaxWalkBackBlocks + 1), kEnvelopeFloor);
    int64_t first = b;
    while (first - 1 > std::max(walkLimit, b - kPrecursorBlocks) &&
           Envelope(band, first - 1) > before)
        --first;
    if (first < b) {
        b = first;
        attack = b * blockFrames_;
        const int64_t end = std::min(frames_, attack + blockFrames_);
        while (attack < end - 1 && band.values[size_t(attack - sampleBase_)] <= before)
            ++attack;
    }

    // How much the stroke adds to what still rings from the strokes before it: how far its
    // peak rises over the ringing, or for a stroke that stops the ringing of its own drum (and
    // so adds little to the peak), how far its attack's noise rises over the ringing's.
    float ringing = 0;
    for (int64_t c = b - kStrengthBlocks; c < b; ++c)
        ringing = std::max(ringing, Level(c));
    float rising = 0;
    float noise = 0;
    float risen = 0;
    for (int64_t c = b; c < b + kStrengthBlocks; ++c) {
        rising = std::max(rising, Level(c));
        noise = std::max(noise, Envelope(bands_[0], c));
        risen = std::max(risen, Envelope(band, c));
    }
    const float strength =
        std::max({rising - ringing, kNoiseShare * (noise - Background(bands_[0], b)),
                  band.share * (risen - Background(band, b))});
    StrokeOnset onset{attack, std::max(strength, kEnvelopeFloor), {}};
    for (int c = 0; c < kShapeBlocks; ++c)
        onset.shape[size_t(c)] = Level(b + c);
    const std::vector<float>& levels = bands_.back().values;
    for (int64_t f = std::max(sampleBase_, attack - int64_t(std::llround(kBeforeSeconds * rate_)));
         f < attack; ++f)
        onset.before = std::max(onset.before, levels[size_t(f - sampleBase_)]);
    onsets_.push_back(onset);
    quietUntil_ = b + kSameStrokeBlocks;
}

RecordingStrokes FindStrokeOnsets(std::span<const float> samples, uint32_t rate) {
    StrokeOnsetFinder finder(rate);
    finder.Feed(samples);
    return finder.Finish();
}

} // namespace analysis
