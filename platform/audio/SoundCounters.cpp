/*
 * Keeps process-wide tallies of sounds held and loads made as separate atomics, which the counting
 * functions update and GetSoundStatistics copies out without a lock.
 */
#include "platform/audio/SoundCounters.h"

#include <atomic>

namespace audio::detail {
namespace {

// Signed, since the deltas added to these two may be negative.
std::atomic<int64_t> liveSounds{0};
std::atomic<int64_t> liveSamples{0};
std::atomic<uint64_t> mappedLoads{0};
std::atomic<uint64_t> decodedLoads{0};
std::atomic<uint64_t> sharedLoads{0};
std::atomic<uint64_t> grownBuffers{0};

} // namespace

void CountStorage(int storesDelta, int64_t samplesDelta) {
    liveSounds += storesDelta;
    liveSamples += samplesDelta;
}

void CountGrowth() {
    ++grownBuffers;
}

void CountLoad(LoadKind kind) {
    switch (kind) {
    case LoadKind::Mapped:
        ++mappedLoads;
        break;
    case LoadKind::Decoded:
        ++decodedLoads;
        break;
    case LoadKind::Shared:
        ++sharedLoads;
        break;
    }
}

} // namespace audio::detail

namespace audio {

SoundStatistics GetSoundStatistics() {
    using namespace detail;
    // Each counter is read on its own, so values taken during a load may belong to slightly
    // different moments.
    SoundStatistics s;
    s.liveSounds = uint64_t(liveSounds.load());
    // Two bytes a sample: 2000 samples give 4000.
    s.liveSampleBytes = uint64_t(liveSamples.load()) * sizeof(int16_t);
    s.mappedLoads = mappedLoads;
    s.decodedLoads = decodedLoads;
    s.sharedLoads = sharedLoads;
    s.grownBuffers = grownBuffers;
    return s;
}

} // namespace audio
