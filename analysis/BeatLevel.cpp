#include "analysis/BeatLevel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace analysis {

namespace {

constexpr double kMinPulse = 0.1;
constexpr double kMaxPulse = 4.0;
// The pulse may be a multiple of the finest level the strokes fill (two thirds of a matra, a
// half...): these parts of it are tried for that level, finest first.
constexpr int kPulseParts[] = {4, 3, 2};
// A level the strokes fill has a stroke at this share of its positions at least.
constexpr double kFilledShare = 0.6;
// The beat levels looked at, as multiples of that finest level, finest first.
constexpr int kLevels[] = {1, 2, 3, 4, 6, 8, 12, 16};
// Groupings of a level's positions: every 2nd, 3rd or 4th position would be a coarser level.
constexpr int kGroupings[] = {2, 3, 4};
// A level is the beat when, for every grouping, the positions between the grouping's
// strongest ones carry strokes nearly as strong: in a level of subdivisions they are weak or
// empty. Medians, so that an accented sam does not decide it; the strongest positions counted
// by their strokes alone, so that rests that fall in step with a grouping do not either.
constexpr double kBetweenShare = 0.6;
constexpr int kMinPerClass = 2;
// How near a level's beats must come to filling the length in the given number.
constexpr double kLengthFit = 0.06;

float Median(std::vector<float> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Each position's stroke strength inside the recording, 0 where it has none.
std::vector<float> Strengths(const BeatGrid& grid, const std::vector<StrokeOnset>& onsets,
                             double length) {
    std::vector<float> strengths;
    for (size_t k = 0; k < grid.times.size() && grid.times[k] < length; ++k)
        strengths.push_back(grid.stroke[k] < 0 ? 0.0f : onsets[size_t(grid.stroke[k])].strength);
    return strengths;
}

bool IsBeatLevel(const std::vector<float>& strengths) {
    for (int group : kGroupings) {
        if (strengths.size() < size_t(group * kMinPerClass))
            continue;
        std::array<std::vector<float>, 4> classes;
        for (size_t k = 0; k < strengths.size(); ++k)
            classes[k % size_t(group)].push_back(strengths[k]);
        int strongest = 0;
        std::array<float, 4> struck{};
        for (int c = 0; c < group; ++c) {
            std::vector<float> strokes = classes[size_t(c)];
            std::erase(strokes, 0.0f);
            struck[size_t(c)] = Median(strokes);
            if (struck[size_t(c)] > struck[size_t(strongest)])
                strongest = c;
        }
        std::vector<float> between;
        for (int c = 0; c < group; ++c)
            if (c != strongest)
                between.insert(between.end(), classes[size_t(c)].begin(), classes[size_t(c)].end());
        if (Median(between) < kBetweenShare * struck[size_t(strongest)])
            return false;
    }
    return true;
}

bool Filled(const std::vector<float>& strengths) {
    const auto struck =
        std::count_if(strengths.begin(), strengths.end(), [](float s) { return s > 0; });
    return !strengths.empty() && double(struck) >= kFilledShare * double(strengths.size());
}

BeatGrid Track(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
               double length, double period) {
    return TrackBeats(seconds, onsets, length, period, FoldPhase(seconds, onsets, period));
}

} // namespace

BeatGrid ChooseBeatLevel(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
                         double length, double pulse, std::optional<int> beatsInLength) {
    double finest = pulse;
    for (int part : kPulseParts) {
        const double period = pulse / part;
        if (period < kMinPulse)
            continue;
        const BeatGrid grid = Track(seconds, onsets, length, period);
        if (Filled(Strengths(grid, onsets, length))) {
            finest = period;
            break;
        }
    }

    BeatGrid chosen;
    for (int m : kLevels) {
        const double period = finest * m;
        if (period < kMinPulse)
            continue;
        if (period > kMaxPulse)
            break;
        BeatGrid grid = Track(seconds, onsets, length, period);
        const std::vector<float> strengths = Strengths(grid, onsets, length);
        if (strengths.size() >= size_t(kMinPerClass) && Median(strengths) > 0 &&
            IsBeatLevel(strengths)) {
            chosen = std::move(grid);
            break;
        }
    }
    if (chosen.times.empty())
        chosen = Track(seconds, onsets, length, pulse);

    if (beatsInLength && *beatsInLength > 0 && !chosen.times.empty()) {
        const double wanted = (length - std::max(0.0, chosen.times[0])) / *beatsInLength;
        constexpr double kFactors[] = {1, 0.5, 2, 1.0 / 3, 3, 0.25, 4};
        for (double f : kFactors) {
            const double candidate = chosen.period * f;
            if (std::abs(candidate / wanted - 1) > kLengthFit)
                continue;
            // The beats fill the recording from its first beat on.
            if (f != 1)
                chosen = TrackBeats(seconds, onsets, length, candidate, chosen.times[0]);
            break;
        }
    }
    return chosen;
}

} // namespace analysis
