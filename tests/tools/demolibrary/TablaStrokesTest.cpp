// The synthesised strokes, measured as a listener's ear would: where their partials lie, how
// long they ring, where the bayan's pitch goes.

#include "tools/demolibrary/TablaStrokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using demolibrary::Stroke;
using demolibrary::StrokeVoice;

constexpr double kRate = 44100.0;

// The magnitude of one frequency over [from, to) seconds of `x`, under a Hann window (a
// Goertzel filter: one multiply-add a sample).
double Magnitude(const std::vector<float>& x, double hz, double from, double to) {
    const auto first = size_t(from * kRate);
    const auto last = std::min(x.size(), size_t(to * kRate));
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double coefficient = 2.0 * std::cos(w);
    static std::vector<double> window;
    if (window.size() != last - first) {
        window.resize(last - first);
        for (size_t n = 0; n < window.size(); ++n)
            window[n] =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(n) / double(window.size()));
    }
    double s1 = 0.0, s2 = 0.0;
    for (size_t n = first; n < last; ++n) {
        const double s0 = window[n - first] * x[n] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2));
}

// The strongest frequency between lo and hi Hz, to `resolution` hertz.
double Peak(const std::vector<float>& x, double lo, double hi, double from, double to,
            double resolution = 0.5) {
    double best = lo, bestMagnitude = -1.0;
    for (double hz = lo; hz <= hi; hz += resolution) {
        const double m = Magnitude(x, hz, from, to);
        if (m > bestMagnitude) {
            best = hz;
            bestMagnitude = m;
        }
    }
    return best;
}

double Rms(const std::vector<float>& x, double from, double to) {
    double sum = 0.0;
    const auto first = size_t(from * kRate);
    const auto last = std::min(x.size(), size_t(to * kRate));
    for (size_t n = first; n < last; ++n)
        sum += double(x[n]) * x[n];
    return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

double Decibels(double ratio) {
    return 20.0 * std::log10(ratio);
}

struct RingCase {
    Stroke stroke;
    const char* name;
    int strongest; // the harmonic of Sa that carries the stroke
};

// The dayan's ringing strokes are tuned to its Sa: each of the first five harmonics of Sa has a
// partial within a percent of it, standing well above the spectrum half-way between, and the
// stroke's strongest partial is the one that names it. At another Sa everything moves with it.
TEST(TablaStrokesTest, RingingStrokesSoundNearHarmonicPartialsOfSa) {
    const RingCase cases[] = {
        {Stroke::Na, "na", 2}, {Stroke::Ta, "ta", 2}, {Stroke::Tin, "tin", 1}};
    for (double sa : {277.18, 246.94}) {
        for (const RingCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at Sa " + std::to_string(sa));
            const auto x = demolibrary::SynthesizeStroke(c.stroke, StrokeVoice{sa, kRate}, 1.0);
            const double peak = Peak(x, 0.8 * sa, 5.5 * sa, 0.02, 0.52, 1.0);
            EXPECT_NEAR(peak / (c.strongest * sa), 1.0, 0.01) << "strongest at " << peak << " Hz";
            for (int h = 1; h <= 5; ++h) {
                const double at = Peak(x, 0.97 * h * sa, 1.03 * h * sa, 0.02, 0.52);
                EXPECT_NEAR(at / (h * sa), 1.0, 0.01) << "harmonic " << h;
                const double between = Magnitude(x, (h + 0.5) * sa, 0.02, 0.52);
                EXPECT_GT(Decibels(Magnitude(x, at, 0.02, 0.52) / between), 20.0)
                    << "harmonic " << h;
            }
        }
    }
}

struct DecayCase {
    Stroke stroke;
    const char* name;
    bool rings;
};

// Open strokes ring on for hundreds of milliseconds; damped ones are gone within a tenth of a
// second.
TEST(TablaStrokesTest, OpenStrokesRingAndDampedStrokesStop) {
    const DecayCase cases[] = {{Stroke::Na, "na", true},   {Stroke::Ta, "ta", true},
                               {Stroke::Tin, "tin", true}, {Stroke::Ge, "ge", true},
                               {Stroke::Ke, "ke", false},  {Stroke::Ti, "ti", false}};
    for (const DecayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto x = demolibrary::SynthesizeStroke(c.stroke, StrokeVoice{}, 1.0);
        const double attack = Rms(x, 0.0, 0.02);
        ASSERT_GT(attack, 0.01);
        if (c.rings)
            EXPECT_GT(Decibels(Rms(x, 0.3, 0.4) / attack), -20.0);
        else
            EXPECT_LT(Decibels(Rms(x, 0.1, 0.15) / attack), -25.0);
    }
}

// Ge: the bayan's boom starts well below Sa / 2 and glides up as the heel presses the skin.
TEST(TablaStrokesTest, GeGlidesUpFromItsAttack) {
    const double sa = 277.18;
    const auto x = demolibrary::SynthesizeStroke(Stroke::Ge, StrokeVoice{sa, kRate}, 1.0);
    const double early = Peak(x, 60.0, 180.0, 0.0, 0.04);
    const double late = Peak(x, 60.0, 180.0, 0.35, 0.75);
    EXPECT_NEAR(early, demolibrary::kBayanStartOfSa * sa * 1.05, 8.0);
    EXPECT_GT(late / early, 1.1);
    EXPECT_LT(late, sa / 2);
}

TEST(TablaStrokesTest, AStrokeIsTheSameEveryTime) {
    EXPECT_EQ(demolibrary::SynthesizeStroke(Stroke::Ta, StrokeVoice{}, 1.0),
              demolibrary::SynthesizeStroke(Stroke::Ta, StrokeVoice{}, 1.0));
}

} // namespace
