#pragma once

// Where the strokes of a recording begin, found in its samples as they stream past: the first
// sample of each attack, and how far the stroke rises over what still rings. Memory stays a
// fraction of a second of samples, whatever the recording's length.

#include <cstdint>
#include <span>
#include <vector>

namespace analysis {

struct StrokeOnset {
    int64_t attack = 0; // the frame where the stroke's attack begins
    float strength = 0; // how far the stroke's peak rises over what was ringing before (0..1)
};

// What the drafting needs of a recording: its strokes, length and loudest sample.
struct RecordingStrokes {
    uint32_t rate = 0;
    int64_t frames = 0;
    float peak = 0;
    // How loud the recording is in its first millisecond: a start inside a stroke.
    float startLevel = 0;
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
    void AddBlock(float differencePeak, float levelPeak);
    void Examine(int64_t block);
    float Envelope(int64_t block) const;
    float Level(int64_t block) const;
    float Background(int64_t block) const;
    float Rise(int64_t block) const;
    void Emit(int64_t block);
    void Forget();

    uint32_t rate_;
    int blockFrames_;
    int64_t frames_ = 0;
    float peak_ = 0;
    float startLevel_ = 0;
    float previous_ = 0;
    // The block being filled.
    int blockFill_ = 0;
    float blockDifference_ = 0;
    float blockLevel_ = 0;
    // The samples kept for placing attacks, from frame `sampleBase_` on.
    std::vector<float> samples_;
    int64_t sampleBase_ = 0;
    // Per block of `blockFrames_` samples: the peak first difference and the peak sample, from
    // block `blockBase_` on.
    std::vector<float> envelope_;
    std::vector<float> level_;
    int64_t blockBase_ = 0;
    int64_t examined_ = 0;   // the next block to look at
    int64_t quietUntil_ = 0; // no stroke begins before this block (the last one's own)
    std::vector<StrokeOnset> onsets_;
};

// The strokes of a whole recording held in memory.
RecordingStrokes FindStrokeOnsets(std::span<const float> samples, uint32_t rate);

} // namespace analysis
