// The resampler's runs of several frames at once against its one-frame kernel: the mixer hands
// a block's frames to either as a block happens to be cut, so they must agree bit for bit.
#include "platform/audio/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(__SSE2__)

namespace audiotest {
namespace {

using audio::detail::MixCubicStereo;

using audio::detail::StereoReader;
using RunForm = size_t (*)(StereoReader&, int64_t, size_t, float, float, float*);

struct Reader {
    int64_t frame;
    uint32_t frac;
};

constexpr uint64_t kUnit = uint64_t(1) << 32;
constexpr float kGuard = 12345.678f;

uint64_t StepOf(double ratio) {
    return uint64_t(std::llround(ratio * double(kUnit)));
}

void Advance(Reader& r, uint64_t step) {
    const uint64_t advanced = uint64_t(r.frac) + (step & (kUnit - 1));
    r.frame += int64_t(step >> 32) + int64_t(advanced >> 32);
    r.frac = uint32_t(advanced);
}

// The one-frame kernel over `frames` frames, as the mixer calls it.
void OneByOne(const int16_t* data, Reader& r, uint64_t step, size_t frames, float gl, float gr,
              float* mix) {
    for (size_t i = 0; i < frames; ++i) {
        const float t = float(r.frac) * (1.0f / 4294967296.0f);
        MixCubicStereo(data + 2 * (r.frame - 1), t, _mm_setr_ps(gl, gr, 0.0f, 0.0f), mix + 2 * i);
        Advance(r, step);
    }
}

struct Form {
    const char* name;
    RunForm run;
    size_t width; // frames per run
    bool available;
    double longestStep;   // in frames; beyond it the form makes nothing
    int64_t windowFrames; // read from the frame before the reader on; 0 for the four samples
};

// Random full-range stereo samples, random readers and bounds, steps from a fifth of a frame
// to three frames (transpositions of two octaves down to more than one and a half up).
TEST(Resampler, EveryRunIsTheOneFrameKernelBitForBit) {
    const Form forms[] = {
        {"four at a time", audio::detail::MixCubicStereoFours, 4, true, 1e9, 0},
        {"eight at a time", audio::detail::MixCubicStereoEights, 8,
         audio::detail::ProcessorHasAvx2(), 126.0, 0},
        {"sixteen at a time", audio::detail::MixCubicStereoSixteens, 16,
         audio::detail::ProcessorHasAvx512(), 28.0 / 15.0, 32},
        {"the mixer's choice", audio::detail::MixCubicStereoRuns, 4, true, 1e9, 0},
    };
    const double ratios[] = {0.2,
                             0.5,
                             std::exp2(-300.0 / 1200),
                             1.0 + 1e-9,
                             std::exp2(200.0 / 1200),
                             std::exp2(300.0 / 1200),
                             2.0,
                             2.9,
                             0.0};
    constexpr int64_t kFrames = 20000;
    std::mt19937 random(7);
    std::vector<int16_t> sound(2 * kFrames);
    for (int16_t& s : sound)
        s = int16_t(std::uniform_int_distribution<int>(-32768, 32767)(random));
    sound[2 * 100] = -32768;
    sound[2 * 101 + 1] = 32767;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        if (!form.available)
            continue;
        for (double ratio : ratios) {
            SCOPED_TRACE(ratio);
            const uint64_t step = StepOf(ratio);
            for (int trial = 0; trial < 200; ++trial) {
                const size_t frames = std::uniform_int_distribution<size_t>(0, 1500)(random);
                const auto first = std::uniform_int_distribution<int64_t>(0, kFrames - 3)(random);
                const Reader from{first, uint32_t(random())};
                // Half the time the sound's end bounds the runs, else a limit (a sync) before it.
                const int64_t limit =
                    trial % 2 ? kFrames
                              : std::uniform_int_distribution<int64_t>(first, kFrames - 2)(random);
                const int64_t end = std::min(limit, kFrames - 2); // taps inside the sound
                const float gl = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
                const float gr = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
                std::vector<float> got(2 * frames + 2, kGuard);
                std::vector<float> want(2 * frames + 2, kGuard);
                StereoReader reader{sound.data(), kFrames, from.frame, from.frac, step};
                const size_t made = form.run(reader, limit, frames, gl, gr, got.data());
                const Reader r{reader.frame, reader.frac};
                ASSERT_LE(made, frames);
                ASSERT_EQ(made % form.width, 0u);
                Reader w = from;
                OneByOne(sound.data(), w, step, made, gl, gr, want.data());
                ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
                    << "from frame " << from.frame << " fraction " << from.frac << ", " << made
                    << " frames made";
                ASSERT_EQ(r.frame, w.frame);
                ASSERT_EQ(r.frac, w.frac);
                if (made > 0) {
                    EXPECT_GE(from.frame, 1) << "the frame before the reader is read";
                    EXPECT_LT(r.frame, end);
                }
                // It stops only where the next run would not fit: no frames left for it, the
                // reader would reach `end`, or the form's window would pass the sound's end.
                if (from.frame >= 1 && made + form.width <= frames &&
                    double(step) <= form.longestStep * double(kUnit)) {
                    Reader next = r;
                    for (size_t k = 0; k < form.width; ++k)
                        Advance(next, step);
                    EXPECT_TRUE(next.frame >= end || r.frame - 1 + form.windowFrames > kFrames)
                        << "stopped early after " << made << " frames";
                }
            }
        }
    }
}

} // namespace
} // namespace audiotest

#endif
