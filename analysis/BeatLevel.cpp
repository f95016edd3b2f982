#include "analysis/BeatLevel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace analysis {

namespace {

// The beat's period lies within the tempi drafted, with room for a drift either way.
constexpr double kMaxPeriod = 60.0 / kMinBpm * 1.05;
// The finest level may be the halves or quarters of the fastest beat.
constexpr double kMinFinest = 0.035;
// The pulse may be a multiple of the finest level the strokes fill (two thirds of a matra, a
// half...): these parts of it are tried for that level, finest first.
constexpr int kPulseParts[] = {4, 3, 2};
// A level the strokes fill has a stroke at this share of its positions at least.
constexpr double kFilledShare = 0.6;
// The beat levels looked at, as multiples of that finest level, finest first: a vilambit
// matra may hold eight strokes and more.
constexpr int kLevels[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
// Groupings of a level's positions: every 2nd, 3rd or 4th position would be a coarser level.
constexpr int kGroupings[] = {2, 3, 4};
// A level is the beat when, for every grouping, the positions between the grouping's
// strongest ones carry strokes nearly as strong: in a level of subdivisions they are weak or
// empty. Medians, so that an accented sam does not decide it; the strongest positions counted
// by their strokes alone, so that rests that fall in step with a grouping do not either.
constexpr double kBetweenShare = 0.6;
// A beat level whose between positions are this strong is plainly not two of a coarser one;
// a finer level this near to being the beat is a rival reading.
constexpr double kPlainShare = 0.85;
constexpr double kRivalShare = 0.45;
// Strokes faster than this are more often the halves of a beat than the beat: where the strokes
// fill both equally, a level this fast has the one of twice its period for a rival.
constexpr double kFastBpm = 300;
// A level that makes whole cycles is taken with between positions this strong.
constexpr double kWholeShare = 0.35;
constexpr int kMinPerClass = 2;
// How near a level's beats must come to filling the length in the given number.
constexpr double kLengthFit = 0.06;
// How much better than sam on the first beat the accents must fit for sam to lie elsewhere.
constexpr double kStartOnSam = 0.3;
// How much better than the strokes' own reading another level must fit the accents.
constexpr double kLevelMargin = 0.15;
// And how much better a level that does not make whole cycles must fit them than one that does.
constexpr double kNotWholeMargin = 0.3;
// Two periods in a ratio within this share of it.
constexpr double kRatioSlack = 0.03;
// A beat this share of a beat before the recording's end or later may have its stroke cut off.
constexpr double kHeardShare = 0.5;
// How much sam's being struck harder than the other beats counts towards finding it there.
constexpr double kSamEmphasisWeight = 0.5;
// Strokes that follow the accents (with sam's emphasis) less than this are no guide to the
// level or sam.
constexpr double kMinAccentFit = 0.25;
// A level makes whole cycles when a cycle's end lies at most this share of a beat before the
// recording's end, or the smaller share past it that the draft allows.
constexpr double kWholeSlack = 0.6;
constexpr double kWholeOver = 0.25;

struct Level {
    BeatGrid grid;
    std::vector<float> strengths; // each beat's stroke strength inside the recording
    double contrast = 0;          // how near the level is to being the beat (see kBetweenShare)
    bool whole = false;           // its beats fill the recording with whole cycles
};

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

// The smallest, over the groupings, of the between positions' median strength as a share of
// the strongest positions' strokes: 1 and more when no grouping stands out.
double Contrast(const std::vector<float>& strengths) {
    double contrast = 1;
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
        if (struck[size_t(strongest)] <= 0)
            continue;
        std::vector<float> between;
        for (int c = 0; c < group; ++c)
            if (c != strongest)
                between.insert(between.end(), classes[size_t(c)].begin(), classes[size_t(c)].end());
        contrast = std::min(contrast, double(Median(between)) / struck[size_t(strongest)]);
    }
    return contrast;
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

bool Whole(const BeatGrid& grid, double length, int matras) {
    if (matras <= 0)
        return false;
    for (size_t end = size_t(matras); end < grid.times.size(); end += size_t(matras)) {
        const double over = grid.times[end] - length;
        if (over <= kWholeOver * grid.period && over >= -kWholeSlack * grid.period)
            return true;
    }
    return false;
}

// The mean period of the beats inside the recording.
double MeanPeriod(const Level& level) {
    const size_t n = level.strengths.size();
    return n >= 2 ? (level.grid.times[n - 1] - level.grid.times[0]) / double(n - 1)
                  : level.grid.period;
}

// How well the beats' strokes follow the tala's accents with sam on beat `sam`: their
// correlation over the struck beats inside the recording. A rest is a stroke left out, not a
// light one: it says nothing of the accent. Nor does sam, which a player lands whatever its bol
// (rupak's light sam too): SamEmphasis weighs it.
double AccentFit(const std::vector<float>& strengths, const std::vector<float>& accents, int sam) {
    const auto m = int(accents.size());
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, n = 0;
    for (size_t k = 0; k < strengths.size(); ++k) {
        const auto matra = size_t(((int(k) - sam) % m + m) % m);
        if (strengths[k] <= 0 || matra == 0)
            continue;
        const double x = strengths[k];
        const double y = accents[matra];
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    const double vx = n * sxx - sx * sx;
    const double vy = n * syy - sy * sy;
    return vx > 0 && vy > 0 ? (n * sxy - sx * sy) / std::sqrt(vx * vy) : 0;
}

// How much louder than the struck beats' mean the strokes on sam are, as a share of that mean
// (within ±1): whatever its bol, sam is where a player lands the cycle, never a rest.
double SamEmphasis(const Level& level, double length, int matras, int sam) {
    const std::vector<float>& strengths = level.strengths;
    double all = 0, onSam = 0;
    int struck = 0, sams = 0;
    // A beat too near the end for its stroke to be heard (the next cycle's sam, where a
    // recording of whole cycles ends) is no rest.
    for (size_t k = 0;
         k < strengths.size() && level.grid.times[k] < length - kHeardShare * level.grid.period;
         ++k) {
        if (int(k) >= sam && (int(k) - sam) % matras == 0) {
            onSam += strengths[k];
            ++sams;
        }
        if (strengths[k] > 0) {
            all += strengths[k];
            ++struck;
        }
    }
    if (struck == 0 || sams == 0)
        return 0;
    return std::clamp(onSam / sams / (all / struck) - 1, -1.0, 1.0);
}

std::vector<Level> Levels(const std::vector<double>& seconds,
                          const std::vector<StrokeOnset>& onsets, double length, double pulse,
                          int matras) {
    double finest = pulse;
    for (int part : kPulseParts) {
        const double period = pulse / part;
        if (period < kMinFinest)
            continue;
        const BeatGrid grid = Track(seconds, onsets, length, period);
        if (Filled(Strengths(grid, onsets, length))) {
            finest = period;
            break;
        }
    }
    std::vector<Level> levels;
    for (int m : kLevels) {
        // Levels faster than the fastest beat are looked at too: a recording that holds
        // nothing slower is refused for its tempo, not drafted at half of it.
        const double period = finest * m;
        if (period > kMaxPeriod)
            break;
        Level level;
        level.grid = Track(seconds, onsets, length, period);
        level.strengths = Strengths(level.grid, onsets, length);
        if (level.strengths.size() < size_t(kMinPerClass) || Median(level.strengths) <= 0)
            continue;
        level.contrast = Contrast(level.strengths);
        level.whole = Whole(level.grid, length, matras);
        levels.push_back(std::move(level));
    }
    return levels;
}

// Where sam lies on a level by the tala's accents, and how well they fit there (with the bias
// towards a recording that starts on sam); nothing when the strokes do not follow them.
struct AccentReading {
    int sam = 0;
    double score = 0;
};

std::optional<AccentReading> ReadAccents(const Level& level, double length,
                                         const std::vector<float>& accents) {
    std::optional<AccentReading> best;
    // A whole cycle follows sam.
    for (int sam = 0; sam < int(accents.size()); ++sam) {
        if (level.strengths.size() < size_t(sam) + accents.size())
            break;
        const double fit =
            AccentFit(level.strengths, accents, sam) +
            kSamEmphasisWeight * SamEmphasis(level, length, int(accents.size()), sam);
        const double score = fit + (sam == 0 ? kStartOnSam : 0.0);
        if (fit >= kMinAccentFit && (!best || score > best->score))
            best = AccentReading{sam, score};
    }
    return best;
}

// The strokes' own reading: the finest level that is the beat and makes whole cycles; else the
// level making whole cycles that comes nearest to being the beat (a theka's light strokes may
// make its matras look like halves); else the finest level that is the beat.
const Level* ByStrokes(const std::vector<Level>& levels) {
    for (const Level& level : levels)
        if (level.contrast >= kBetweenShare && level.whole)
            return &level;
    const Level* nearest = nullptr;
    for (const Level& level : levels)
        if (level.whole && level.contrast >= kWholeShare &&
            (!nearest || level.contrast > nearest->contrast))
            nearest = &level;
    if (nearest)
        return nearest;
    for (const Level& level : levels)
        if (level.contrast >= kBetweenShare)
            return &level;
    return nullptr;
}

// Whether one level's period is `ratio` times the other's.
bool Ratio(const Level& a, const Level& b, double ratio) {
    return std::abs(a.grid.period / (b.grid.period * ratio) - 1) < kRatioSlack;
}

// A rival reading: the finer level nearly the beat, or the coarser one when the chosen level's
// between positions are weak enough to be subdivisions, or when the chosen level is faster than
// beats are usually counted; both making whole cycles.
const Level* Rival(const std::vector<Level>& levels, const Level& chosen) {
    if (!chosen.whole)
        return nullptr;
    const auto at = size_t(&chosen - levels.data());
    if (at > 0 && levels[at - 1].whole && levels[at - 1].contrast >= kRivalShare)
        return &levels[at - 1];
    if (chosen.contrast < kPlainShare)
        for (size_t c = at + 1; c < levels.size(); ++c)
            if (levels[c].whole)
                return &levels[c];
    if (60 / chosen.grid.period > kFastBpm)
        for (size_t c = at + 1; c < levels.size(); ++c)
            if (levels[c].whole && levels[c].contrast >= kBetweenShare &&
                Ratio(levels[c], chosen, 2))
                return &levels[c];
    return nullptr;
}

} // namespace

LevelChoice ChooseBeatLevel(const std::vector<double>& seconds,
                            const std::vector<StrokeOnset>& onsets, double length, double pulse,
                            const CycleShape& shape) {
    const std::vector<Level> levels = Levels(seconds, onsets, length, pulse, shape.matras);
    if (levels.empty())
        return {Track(seconds, onsets, length, pulse), 0, {}};

    // The cycles given: the level whose beats fill the recording in that number.
    if (shape.beatsInLength && *shape.beatsInLength > 0) {
        const Level* fitting = nullptr;
        double nearest = kLengthFit;
        for (const Level& level : levels) {
            const double wanted =
                (length - std::max(0.0, level.grid.times[0])) / *shape.beatsInLength;
            if (const double off = std::abs(MeanPeriod(level) / wanted - 1); off <= nearest) {
                nearest = off;
                fitting = &level;
            }
        }
        if (fitting) {
            // The beats fill the recording from the finest level's first beat on: folded alone,
            // a coarser level may take the halves' strokes for its own when they are as loud.
            LevelChoice choice{
                TrackBeats(seconds, onsets, length, fitting->grid.period, levels[0].grid.times[0]),
                0,
                {}};
            if (!shape.accents.empty())
                if (const auto read =
                        ReadAccents({choice.grid, Strengths(choice.grid, onsets, length), 1, true},
                                    length, shape.accents))
                    choice.samBeat = read->sam;
            return choice;
        }
    }
    const Level* chosen = ByStrokes(levels);

    // The tala decides between the strokes' reading, its rival, the levels of twice or half its
    // period and those that make whole cycles, against the strokes' own reading only by a clear
    // margin; and finds sam.
    if (!shape.accents.empty()) {
        const Level* best = nullptr;
        AccentReading reading;
        double bar = -1;
        for (const Level& level : levels) {
            const bool near = !chosen || &level == chosen || &level == Rival(levels, *chosen) ||
                              Ratio(level, *chosen, 2) || Ratio(level, *chosen, 0.5) ||
                              (level.whole && level.contrast >= kWholeShare);
            const auto read = near ? ReadAccents(level, length, shape.accents) : std::nullopt;
            if (!read)
                continue;
            const double score = read->score - (&level == chosen ? 0.0 : kLevelMargin) -
                                 (level.whole ? 0.0 : kNotWholeMargin);
            if (score > bar) {
                bar = score;
                best = &level;
                reading = *read;
            }
        }
        if (best)
            return {best->grid, reading.sam, {}};
    }

    if (!chosen)
        return {Track(seconds, onsets, length, pulse), 0, {}};
    LevelChoice choice{chosen->grid, 0, {}};
    if (const Level* rival = Rival(levels, *chosen))
        choice.candidates = {MeanPeriod(*chosen), MeanPeriod(*rival)};
    return choice;
}

} // namespace analysis
