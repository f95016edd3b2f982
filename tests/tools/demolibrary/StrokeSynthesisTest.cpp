// The one stroke synthesis that the demo library and the test fixtures share, measured on
// recipes of their own: where a stroke begins, how long it rings, where a glide takes its
// pitch, and that its noise is the seed's alone.

#include "tools/demolibrary/StrokeSynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using demolibrary::StrokeRecipe;

constexpr double kRate = 44100.0;

double Peak(const std::vector<float>& x, size_t from, size_t to) {
    float peak = 0;
    for (size_t n = from; n < std::min(to, x.size()); ++n)
        peak = std::max(peak, std::fabs(x[n]));
    return peak;
}

// The stroke rises from a silent first sample, reaches its peak soon after its onset, and rings
// until its slowest part is 60 dB down: the end, and no more.
TEST(StrokeSynthesisTest, AStrokeRisesFromSilenceAndRingsSixtyDecibelsDown) {
    const struct {
        const char* name;
        StrokeRecipe recipe;
        double slowestSeconds;
    } kCases[] = {
        {"a ringing partial over a short strike",
         {{{1, 1.0, 0.2}, {2, 0.5, 0.1}}, {0.5, 0.003, 0}, 1.0, 0, 0, 0.001},
         0.2},
        {"a strike that outlasts the partial",
         {{{1, 1.0, 0.01}}, {0.8, 0.05, 0.5}, 1.0, 0, 0, 0.0015},
         0.05},
        {"a soft onset", {{{1, 1.0, 0.1}}, {0.2, 0.002, 0}, 1.0, 0, 0, 0.004}, 0.1},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        const std::vector<float> x = demolibrary::SynthesizeStroke(k.recipe, 300, kRate, 1.0, 7);
        ASSERT_FALSE(x.empty());
        EXPECT_EQ(x[0], 0.0f);
        EXPECT_NE(x[1], 0.0f);
        const auto onset = size_t(k.recipe.onsetSeconds * kRate);
        const double peak = Peak(x, 0, x.size());
        // Within the onset the sound stays below what it reaches just after.
        EXPECT_LT(Peak(x, 0, onset / 2), 0.75 * peak);
        EXPECT_EQ(Peak(x, 0, onset + size_t(0.005 * kRate)), peak);
        // The last millisecond is 60 dB below the first (by the slowest part's own decay).
        const auto ms = size_t(0.001 * kRate);
        const double endDb = 20 * std::log10(Peak(x, x.size() - ms, x.size()) / peak);
        EXPECT_LT(endDb, -57.0);
        EXPECT_GT(endDb, -75.0);
        EXPECT_NEAR(double(x.size()) / kRate, k.slowestSeconds * std::log(1000.0), 0.001);
    }
}

// The pitch, counted by the upward zero crossings of a lone partial, rises by the glide's
// fraction: most of the way within its time, all of it long after.
TEST(StrokeSynthesisTest, AGlideRaisesThePitchByItsFraction) {
    const StrokeRecipe recipe{{{1, 1.0, 1.0}}, {0, 0.001, 0}, 1.0, 0.25, 0.05, 0.001};
    const std::vector<float> x = demolibrary::SynthesizeStroke(recipe, 100, kRate, 1.0, 7);
    auto hz = [&](double from, double to) {
        int crossings = 0;
        for (auto n = size_t(from * kRate) + 1; n < size_t(to * kRate); ++n)
            crossings += x[n - 1] < 0 && x[n] >= 0;
        return crossings / (to - from);
    };
    EXPECT_GT(hz(0.0, 0.1), 105);
    EXPECT_LT(hz(0.0, 0.1), 120);
    EXPECT_NEAR(hz(1.0, 2.0), 125, 2);
}

// The same recipe, pitch and seed give the same samples; another seed another noise, the
// partials alike; the velocity scales it all.
TEST(StrokeSynthesisTest, TheNoiseIsTheSeedsAndTheVelocityScales) {
    const StrokeRecipe recipe{{{1, 1.0, 0.05}}, {0.5, 0.01, 0.3}, 0.8, 0, 0, 0.001};
    const auto a = demolibrary::SynthesizeStroke(recipe, 200, kRate, 1.0, 1);
    EXPECT_EQ(a, demolibrary::SynthesizeStroke(recipe, 200, kRate, 1.0, 1));
    const auto b = demolibrary::SynthesizeStroke(recipe, 200, kRate, 1.0, 2);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
    // Once the strike has died away (twenty of its decays) only the partial is left.
    for (auto n = size_t(0.2 * kRate); n < a.size(); n += 97)
        EXPECT_NEAR(a[n], b[n], 1e-6) << n;
    const auto half = demolibrary::SynthesizeStroke(recipe, 200, kRate, 0.5, 1);
    for (size_t n = 0; n < a.size(); n += 97)
        EXPECT_NEAR(half[n], 0.5f * a[n], 1e-7) << n;
}

} // namespace
