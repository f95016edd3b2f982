#include "analysis/BeatGrid.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// How far a beat's stroke may lie from where the tempo puts it: a hand's spread of some tens
// of ms, and at slow tempi a share of the beat, since a drift of a few per cent moves a long
// beat by more than a hand's spread before the tracker has followed it; never so far that the
// strokes between the beats come within reach.
constexpr double kToleranceShare = 0.2; // of the period, at most
constexpr double kHandTolerance = 0.045;
constexpr double kSlowToleranceShare = 0.08;
// The phase is folded over this many beats from the first stroke.
constexpr int kFoldBeats = 8;
constexpr double kFirstPhaseShare = 0.7;
// The tracker's corrections per beat, from how far the beat's stroke lay from where it was
// expected: a share of the error for the phase, a smaller one for the period.
constexpr double kPhaseGain = 0.5;
constexpr double kPeriodGain = 0.15;
constexpr double kPeriodSwing = 0.1; // the period stays within this share of the start's
// Each beat's time by the tempo comes from the strokes of the beats around it.
constexpr int kFitReach = 8;
constexpr int kFitPoints = 3;
constexpr int kParabolaPoints = 5;
constexpr int kRefinements = 2;
constexpr int kPeriodWalks = 2;
constexpr int kLocalReach = 16;

// Beat index and stroke time of every beat that has a stroke.
struct Anchor {
    int beat;
    double time;
};

// Beat k's time from a weighted parabola through the anchors near it (a straight line when
// only few are near): the tempo's drift bends the beat times, over a dozen beats, by more than
// a hand's spread.
double FitTime(const std::vector<Anchor>& anchors, int k, double period) {
    if (anchors.empty())
        return 0;
    if (anchors.size() == 1)
        return anchors[0].time + (k - anchors[0].beat) * period;
    for (int reach = kFitReach;; reach *= 2) {
        const auto lo = std::lower_bound(anchors.begin(), anchors.end(), k - reach,
                                         [](const Anchor& a, int b) { return a.beat < b; });
        const auto hi = std::upper_bound(anchors.begin(), anchors.end(), k + reach,
                                         [](int b, const Anchor& a) { return b < a.beat; });
        const bool all = lo == anchors.begin() && hi == anchors.end();
        if (hi - lo < kFitPoints && !all)
            continue;
        // Weighted sums of x^0..x^4 and of y·x^0..x^2, x counted in beats from k.
        double m[5] = {};
        double v[3] = {};
        for (auto a = lo; a != hi; ++a) {
            const double w = 1.0 - std::abs(a->beat - k) / double(reach + 1);
            const double x = a->beat - k;
            double power = w;
            for (int p = 0; p < 5; ++p, power *= x) {
                m[p] += power;
                if (p < 3)
                    v[p] += power * (a->time - anchors[0].time);
            }
        }
        const double origin = anchors[0].time;
        // A parabola only between anchors: beyond the last one it bends away.
        const bool between = lo->beat < k && (hi - 1)->beat > k;
        if (hi - lo >= kParabolaPoints && between) {
            // Cramer's rule on the 3 x 3 normal equations; the constant term is beat k's time.
            const double det = m[0] * (m[2] * m[4] - m[3] * m[3]) -
                               m[1] * (m[1] * m[4] - m[3] * m[2]) +
                               m[2] * (m[1] * m[3] - m[2] * m[2]);
            if (std::abs(det) > 1e-9 * m[0] * m[2] * m[4]) {
                const double num = v[0] * (m[2] * m[4] - m[3] * m[3]) -
                                   m[1] * (v[1] * m[4] - m[3] * v[2]) +
                                   m[2] * (v[1] * m[3] - m[2] * v[2]);
                return origin + num / det;
            }
        }
        const double det = m[0] * m[2] - m[1] * m[1];
        if (det <= 0) {
            // The anchors in reach are all one beat: the period carries it to beat k.
            return lo->time + (k - lo->beat) * period;
        }
        return origin + (m[2] * v[0] - m[1] * v[1]) / det;
    }
}

std::vector<Anchor> Anchors(const BeatGrid& grid, const std::vector<double>& seconds) {
    std::vector<Anchor> anchors;
    for (size_t k = 0; k < grid.stroke.size(); ++k)
        if (grid.stroke[k] >= 0)
            anchors.push_back({int(k), seconds[size_t(grid.stroke[k])]});
    return anchors;
}

// The slope of the straight line through the anchors within `reach` beats of `beat`: the
// period there.
double LocalPeriod(const std::vector<Anchor>& anchors, int beat, int reach) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    double n = 0;
    for (const Anchor& a : anchors) {
        if (std::abs(a.beat - beat) > reach)
            continue;
        ++n;
        const double x = a.beat - anchors[0].beat;
        const double y = a.time - anchors[0].time;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double det = n * sxx - sx * sx;
    return det > 0 ? (n * sxy - sx * sy) / det : 0;
}

// From the phase's beat forward to past the end, then back to the start, correcting phase
// and period at every beat that has a stroke: a drifting tempo is followed both ways. Returns
// the index of the phase's beat.
size_t Walk(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
            double length, double period, double phase, double tolerance, BeatGrid& grid) {
    auto walk = [&](double from, double direction, auto keepGoing) {
        std::vector<double> times;
        std::vector<int> strokes;
        double expected = from;
        double current = period;
        while (keepGoing(expected)) {
            const int i = StrokeNear(seconds, onsets, expected, tolerance);
            times.push_back(expected);
            strokes.push_back(i);
            double next = expected + direction * current;
            if (i >= 0) {
                const double error = seconds[size_t(i)] - expected;
                current = std::clamp(current + direction * kPeriodGain * error,
                                     period * (1 - kPeriodSwing), period * (1 + kPeriodSwing));
                next += kPhaseGain * error;
            }
            expected = next;
        }
        return std::pair(times, strokes);
    };
    const auto [ahead, aheadStrokes] =
        walk(phase, 1.0, [&](double t) { return t <= length + period; });
    const auto [behind, behindStrokes] =
        walk(phase - period, -1.0, [&](double t) { return t >= -tolerance; });
    grid.times.assign(behind.rbegin(), behind.rend());
    grid.stroke.assign(behindStrokes.rbegin(), behindStrokes.rend());
    grid.times.insert(grid.times.end(), ahead.begin(), ahead.end());
    grid.stroke.insert(grid.stroke.end(), aheadStrokes.begin(), aheadStrokes.end());
    return behind.size();
}

} // namespace

std::vector<double> OnsetSeconds(const std::vector<StrokeOnset>& onsets, uint32_t rate) {
    std::vector<double> seconds;
    seconds.reserve(onsets.size());
    for (const StrokeOnset& o : onsets)
        seconds.push_back(double(o.attack) / rate);
    return seconds;
}

double StrokeTolerance(double period) {
    return std::min(kToleranceShare * period,
                    std::max(kHandTolerance, kSlowToleranceShare * period));
}

int StrokeNear(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
               double center, double tolerance) {
    int best = -1;
    double bestScore = 0;
    for (auto it = std::lower_bound(seconds.begin(), seconds.end(), center - tolerance);
         it != seconds.end() && *it <= center + tolerance; ++it) {
        const double d = (*it - center) / tolerance;
        const auto i = int(it - seconds.begin());
        const double score = onsets[size_t(i)].strength * (1.0 - d * d);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

double FoldPhase(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
                 double period) {
    if (seconds.empty())
        return 0;
    const double tolerance = StrokeTolerance(period);
    const double end = seconds.front() + kFoldBeats * period;
    auto offset = [&](size_t j, double phase) {
        return std::remainder(seconds[j] - phase, period) / tolerance;
    };
    auto score = [&](double phase) {
        double sum = 0;
        for (size_t j = 0; j < seconds.size() && seconds[j] < end; ++j)
            if (const double d = offset(j, phase); std::abs(d) < 1)
                sum += onsets[j].strength * (1 - d * d);
        return sum;
    };
    double best = seconds.front();
    double bestScore = -1;
    for (size_t i = 0; i < seconds.size() && seconds[i] < end; ++i) {
        if (const double s = score(seconds[i]); s > bestScore) {
            bestScore = s;
            best = seconds[i];
        }
    }
    // A loop starts on a beat: the first stroke's phase, unless another is clearly stronger.
    if (score(seconds.front()) >= kFirstPhaseShare * bestScore)
        return seconds.front();
    return best;
}

BeatGrid TrackBeats(const std::vector<double>& seconds, const std::vector<StrokeOnset>& onsets,
                    double length, double period, double phase) {
    BeatGrid grid;
    grid.period = period;
    if (period <= 0)
        return grid;
    const double tolerance = StrokeTolerance(period);

    // The period found from the pulse is the whole recording's mean, a few per cent off the
    // tempo at the phase's beat when the tempo drifts; the strokes around that beat in a first
    // walk give the period the next walk starts from.
    double walkPeriod = period;
    for (int walk = 0; walk <= kPeriodWalks; ++walk) {
        const size_t phaseBeat = Walk(seconds, onsets, length, walkPeriod, phase, tolerance, grid);
        if (walk == kPeriodWalks)
            break;
        const std::vector<Anchor> anchors = Anchors(grid, seconds);
        const double local = LocalPeriod(anchors, int(phaseBeat), kLocalReach);
        if (local <= 0)
            break;
        walkPeriod = std::clamp(local, period * (1 - kPeriodSwing), period * (1 + kPeriodSwing));
    }
    if (grid.times.empty())
        return grid;

    // Then each beat's time from the strokes around it, and its stroke again from that time.
    for (int pass = 0; pass < kRefinements; ++pass) {
        const std::vector<Anchor> anchors = Anchors(grid, seconds);
        if (anchors.empty())
            break;
        for (size_t k = 0; k < grid.times.size(); ++k) {
            grid.times[k] = FitTime(anchors, int(k), walkPeriod);
            grid.stroke[k] = StrokeNear(seconds, onsets, grid.times[k], tolerance);
        }
    }
    return grid;
}

void AnchorBeat(BeatGrid& grid, const std::vector<double>& seconds, int beat, double time) {
    std::vector<Anchor> anchors = Anchors(grid, seconds);
    std::erase_if(anchors, [&](const Anchor& a) { return a.beat == beat; });
    anchors.insert(std::upper_bound(anchors.begin(), anchors.end(), beat,
                                    [](int b, const Anchor& a) { return b < a.beat; }),
                   {beat, time});
    for (size_t k = 0; k < grid.times.size(); ++k)
        if (grid.stroke[k] < 0)
            grid.times[k] = FitTime(anchors, int(k), grid.period);
}

} // namespace analysis
