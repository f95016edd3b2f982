#include "analysis/TempoEstimate.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// From the halves of the fastest beat drafted to past the slowest, so that a recording
// slower still is refused for its tempo.
constexpr double kMinLag = 0.06;
constexpr double kMaxLag = 8.0;
constexpr double kBinSeconds = 0.001;
// Spread of one interval: the timing of two hand-played strokes differs by tens of ms.
constexpr double kKernelSigma = 0.008;
constexpr int kKernelReach = 3; // sigmas
// The shortest interval whose repetition is at least this share of the strongest one.
constexpr double kPeakShare = 0.5;

} // namespace

double EstimatePulsePeriod(const std::vector<StrokeOnset>& onsets, uint32_t rate) {
    if (onsets.size() < 2 || rate == 0)
        return 0;
    const int sigmaBins = int(std::lround(kKernelSigma / kBinSeconds));
    const int reach = kKernelReach * sigmaBins;
    const int bins = int(std::lround(kMaxLag / kBinSeconds)) + reach + 2;

    // Intervals between every two strokes up to the longest lag, weighted by both strengths:
    // a histogram, then one smoothing pass.
    std::vector<double> histogram(size_t(bins), 0.0);
    for (size_t i = 0; i < onsets.size(); ++i) {
        for (size_t j = i + 1; j < onsets.size(); ++j) {
            const double lag = double(onsets[j].attack - onsets[i].attack) / rate;
            const auto bin = size_t(std::lround(lag / kBinSeconds));
            if (bin >= histogram.size())
                break;
            histogram[bin] += double(onsets[i].strength) * onsets[j].strength;
        }
    }
    std::vector<double> kernel(size_t(2 * reach + 1));
    for (int k = -reach; k <= reach; ++k)
        kernel[size_t(k + reach)] = std::exp(-0.5 * double(k * k) / double(sigmaBins * sigmaBins));
    std::vector<double> repetition(size_t(bins), 0.0);
    for (int b = reach; b + reach < bins; ++b) {
        double sum = 0;
        for (int k = -reach; k <= reach; ++k)
            sum += histogram[size_t(b + k)] * kernel[size_t(k + reach)];
        repetition[size_t(b)] = sum;
    }

    const int first = int(std::lround(kMinLag / kBinSeconds));
    const int last = int(std::lround(kMaxLag / kBinSeconds));
    double strongest = 0;
    for (int b = first; b <= last; ++b)
        strongest = std::max(strongest, repetition[size_t(b)]);
    if (strongest <= 0)
        return 0;
    for (int b = first; b <= last; ++b) {
        const double v = repetition[size_t(b)];
        if (v < kPeakShare * strongest || v < repetition[size_t(b - 1)] ||
            v < repetition[size_t(b + 1)])
            continue;
        // The peak between bins, from the parabola through it and its neighbours.
        const double left = repetition[size_t(b - 1)];
        const double right = repetition[size_t(b + 1)];
        const double curve = left - 2 * v + right;
        const double offset = curve < 0 ? 0.5 * (left - right) / curve : 0.0;
        return (b + offset) * kBinSeconds;
    }
    return 0;
}

} // namespace analysis
