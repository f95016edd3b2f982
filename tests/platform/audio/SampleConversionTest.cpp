// The mixer's conversions, to 16 bits and to planes of floats, several samples at a time,
// against the one-sample form.
#include "platform/audio/SampleConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace audiotest {
namespace {

using audio::detail::ToPlanes;
using audio::detail::ToSample;
using audio::detail::ToSamples;

// Every value converted in runs of every length up to 17 and at every offset, so that both the
// wide loop and the tail meet it.
void ExpectSameAsScalar(const std::vector<float>& values) {
    std::vector<int16_t> wide(values.size());
    for (size_t run = 1; run <= 17; ++run) {
        for (size_t at = 0; at < values.size(); at += run) {
            const size_t n = std::min(run, values.size() - at);
            ToSamples(values.data() + at, wide.data() + at, n);
        }
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(wide[i], ToSample(values[i])) << "value " << values[i] << ", run " << run;
    }
    // As stereo frames split into planes: each the 16-bit sample over 32768, bit for bit.
    std::vector<float> left(values.size() / 2), right(values.size() / 2);
    for (size_t run = 1; run <= 9; ++run) {
        for (size_t at = 0; at < left.size(); at += run) {
            const size_t n = std::min(run, left.size() - at);
            ToPlanes(values.data() + 2 * at, left.data() + at, right.data() + at, n);
        }
        for (size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(left[i]),
                      std::bit_cast<uint32_t>(ToSample(values[2 * i]) / 32768.0f))
                << "value " << values[2 * i] << ", run " << run;
            ASSERT_EQ(std::bit_cast<uint32_t>(right[i]),
                      std::bit_cast<uint32_t>(ToSample(values[2 * i + 1]) / 32768.0f))
                << "value " << values[2 * i + 1] << ", run " << run;
        }
    }
}

TEST(SampleConversion, TheReferenceClipsRoundsHalfToEvenAndNeverTakesNaNThrough) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.5f, 0},
        {1.5f, 2},
        {-0.5f, 0},
        {-1.5f, -2},
        {2.5f, 2},
        {32766.5f, 32766},
        {32767.0f, 32767},
        {32767.5f, 32767},
        {32768.0f, 32767},
        {1e9f, 32767},
        {kInf, 32767},
        {-32767.5f, -32768},
        {-32768.0f, -32768},
        {-32768.5f, -32768},
        {-1e9f, -32768},
        {-kInf, -32768},
        {std::nanf(""), -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToSample(c.in), c.out) << c.in;
}

TEST(SampleConversion, TheVectorisedFormEqualsTheReferenceAtEveryBoundary) {
    std::vector<float> values;
    // Every quarter step across the whole 16-bit range and past both ends: halves, whole
    // numbers and the values either side of each.
    for (float x = -33000.0f; x <= 33000.0f; x += 0.25f)
        values.push_back(x);
    for (float edge : {-32768.0f, -32767.0f, 32766.0f, 32767.0f, 32768.0f, 0.0f}) {
        for (float x :
             {edge, std::nextafter(edge, -1e9f), std::nextafter(edge, 1e9f), edge - 0.5f,
              edge + 0.5f, std::nextafter(edge - 0.5f, 0.0f), std::nextafter(edge + 0.5f, 0.0f)})
            values.push_back(x);
    }
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (float x : {kMax, -kMax, kInf, -kInf, std::numeric_limits<float>::denorm_min(), -0.0f,
                    2147483648.0f, -2147483904.0f, 4294967296.0f})
        values.push_back(x);
    // NaNs of either sign, quiet and signalling.
    for (uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFF800001u, 0x7FFFFFFFu})
        values.push_back(std::bit_cast<float>(bits));
    // And any bit pattern at all.
    std::mt19937 random(11);
    for (int i = 0; i < 200000; ++i)
        values.push_back(std::bit_cast<float>(uint32_t(random())));
    ExpectSameAsScalar(values);
}

} // namespace
} // namespace audiotest
