#pragma once

// Where the strokes of a recording begin, found in its samples as they stream past: the first
// sample of each attack, and how far the stroke rises over what still rings. Memory stays a
// fraction of a second of samples, whatever the recording's length.

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace analysis {

// How a sound's level runs over 16 ms: the peak sample of each block of about half a
// millisecond. Two strokes of one bol run alike; a sound cut inside a stroke runs as that stroke
// does from where it was cut.
constexpr int kShapeBlocks = 32;
using LevelShape = std::array<float, kShapeBlocks>;

struct StrokeOnset {
    int64_t attack = 0; // the frame where the stroke's attack begins
    float strength = 0; // the peak level the stroke adds to what was ringing before (0..1)
    LevelShape shape{}; // from the block of its attack on
    float before = 0;   // the peak sample of the millisecond before its attack: what rings there
};

// What the drafting needs of a recording: its strokes, length and loudest sample.
struct RecordingStrokes {
    uint32_t rate = 0;
    int64_t frames = 0;
    float peak = 0;
    // The level's shape from the recording's first block on, and the frames of a block.
    LevelShape opening{};
    int shapeBlockFrames = 0;
    // The peak sample of the recording's first tenth of a millisecond, and of the rest of its
    // first two: a sound that starts on an attack starts low and rises, one cut inside a stroke
    // starts as loud as what follows.
    float startLevel = 0;
    float earlyLevel = 0;
    // Every stroke found, in rising order of attack, no two closer than a stroke's own attack.
    std::vector<StrokeOnset> onsets;
    double Seconds() const { return rate ? double(frames) / rate : 0.0; }
};

// Feed it the recording's mono samples in blocks of any size, then take what it found.
class StrokeOnsetFinder {
public:
    explicit StrokeOnsetFinder(uint32_t rate);
    void Feed(std::span<const float> samples);
    // The strokes; the finder is spent afterwards.
    RecordingStrokes Finish();

private:
    // One view of the sound in which attacks rise: each sample's value and each block's peak
    // of it, from sample `sampleBase_` and block `blockBase_` on.
    struct Band {
        enum class Kind { Difference, Level, Filter };
        Band(Kind kind_, float rise_, float share_) : kind(kind_), rise(rise_), share(share_) {}
        Kind kind;
        float rise;  // how many times its level before an attack must rise
        float share; // its rise, as a share of a stroke's strength
        // A second-order filter's coefficients and state.
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        std::vector<float> values;
        std::vector<float> envelope;
        // Each block's background: the envelope's peak over the blocks just before it, kept
        // as it slides by the blocks that may still be the peak.
        std::vector<float> background;
        std::deque<int64_t> window;
        // A filter runs on the mean of every `decimation` samples; each sample takes the
        // value of the last group complete.
        int decimation = 1;
        double sum = 0;
        int summed = 0;
        float last = 0;
        float blockPeak = 0;
        int blockFill = 0;
        // Appends the values of `samples`, and the envelope of each block they complete.
        void Run(std::span<const float> samples, int blockFrames);
        void EndBlock();
    };
    static Band Lowpass(double hz, uint32_t rate);
    static Band Bandpass(double hz, uint32_t rate);

    void AddBlock();
    void Examine(int64_t block);
    float Envelope(const Band& band, int64_t block) const;
    float Background(const Band& band, int64_t block) const;
    float Rise(const Band& band, int64_t block) const;
    float Level(int64_t block) const;
    void Emit(const Band& band, int64_t block);
    void Forget();

    uint32_t rate_;
    int blockFrames_;
    int64_t frames_ = 0;
    float peak_ = 0;
    LevelShape opening_{};
    int64_t startFrames_;
    int64_t earlyFrames_;
    float startLevel_ = 0;
    float earlyLevel_ = 0;
    int blockFill_ = 0;
    float blockLevel_ = 0;
    // The first difference, which the noise of an attack fills and the low partials of a
    // decaying stroke hardly touch; the bayan's bass and a few octaves of the dayan, where a
    // stroke rises that the first difference does not see over a ringing drum; and the whole
    // sound. The first is the one the strengths measure noise in.
    std::vector<Band> bands_;
    std::vector<float> level_; // each block's peak sample
    int64_t sampleBase_ = 0;
    int64_t blockBase_ = 0;
    int64_t examined_ = 0;   // the next block to look at
    int64_t quietUntil_ = 0; // no stroke begins before this block (the last one's own)
    std::vector<StrokeOnset> onsets_;
};

// The strokes of a whole recording held in memory.
RecordingStrokes FindStrokeOnsets(std::span<const float> samples, uint32_t rate);

} // namespace analysis
