// The display's position over the slice tables.

#include "beatmaps/CyclePosition.h"

#include "beatmaps/SliceSteps.h"

#include <algorithm>
#include <cmath>

namespace beatmaps {

namespace {

// The last index of a table of `entries` at or below `last`.
int InTable(int last, int entries) {
    return last < entries ? last : entries - 1;
}

} // namespace

double GridPosition(const SliceTablesView& t, double b, double factor, bool orderAware,
                    OrderCursor& cursor) {
    if (orderAware) {
        uint16_t& pos = cursor.DisplayOrderPos;
        // A step back in the sound means the sequencer jumped to an earlier slice: the next
        // play step is sounding.
        if (b < double(cursor.LastDrawnPos))
            ++pos;
        cursor.LastDrawnPos = float(b);

        int j = InTable(t.nSourceSlices, kMapEntries);
        while (j > 0 && b < double(t.SliceStarts[size_t(j)]))
            --j;

        const int lastStep = InTable(t.nGridSteps, kMapEntries);
        if (pos < lastStep) {
            // Slower than written, a step plays on past its slice's end until its own time is
            // up: the marker stays in that step's part of the cycle (at its end at most) until
            // the sequencer's jump to the next step shows as a step back.
            const uint16_t slice = PlayedSlice(t, pos);
            const double start = double(t.SliceStarts[slice]);
            const double own = double(t.SliceGrid[size_t(pos) + 1]) - double(t.SliceGrid[pos]);
            const double scale =
                t.nSourceBytes > 0 ? double(t.nLoopBytes) / double(t.nSourceBytes) : 1.0;
            // The step's end byte is where the sound stands until the jump is heard; compared
            // as floats, like the position itself, so that the end counts as inside.
            const double stepEnd = start + factor * own * scale;
            if (factor > 1.0 && j > slice && j < t.nSourceSlices && float(b) <= float(stepEnd)) {
                const float offset = float(b - start);
                const double g = double(t.SliceGrid[pos]) + double(offset) / factor;
                const double end = double(t.SliceGrid[size_t(pos) + 1]);
                return g < end ? g : end;
            }
        }
        if (pos > lastStep) {
            pos = 0;
        } else {
            // Compared with the slice that step plays, so a step whose slice the map does not
            // have is found where it is heard (as slice 0); the end entry stands for no step
            // and is compared as it is.
            auto slot = [&](int step) {
                return step < lastStep ? int(PlayedSlice(t, uint16_t(step)))
                                       : int(t.SliceOrder[size_t(step)]);
            };
            while (slot(pos) != j) {
                ++pos;
                if (pos > lastStep)
                    break;
            }
            // Not ahead: the sequencer went back to an earlier step (the pass's start, or the
            // first of a section on loop), the first from the start that plays the slice heard.
            if (pos > lastStep) {
                pos = 0;
                for (int q = 0; q < lastStep; ++q)
                    if (slot(q) == j) {
                        pos = uint16_t(q);
                        break;
                    }
            }
        }
        const float offset = float(b - double(t.SliceStarts[size_t(j)]));
        return double(t.SliceGrid[pos]) + double(offset) / factor;
    }
    int i = InTable(t.nGridSteps, kMapEntries);
    while (i > 0 && b < double(t.SliceGrid[size_t(i)]))
        --i;
    const float offset = float(b - double(t.SliceGrid[size_t(i)]));
    return double(t.SliceGrid[size_t(i)]) + double(offset) / factor;
}

BeatPace PaceOfBeats(double passSeconds, double factor, short beatsPerCycle, short loops,
                     uint32_t rate) {
    constexpr double kMsPerSecond = 1000.0;
    BeatPace pace;
    pace.passBeats = int64_t(beatsPerCycle) * std::max<int64_t>(loops, 1);
    pace.beatMs = passSeconds * kMsPerSecond * factor / double(pace.passBeats);
    pace.frameBeats =
        pace.beatMs > 0.0 && rate > 0 ? kMsPerSecond / (pace.beatMs * double(rate)) : 0.0;
    return pace;
}

HeardBeat BeatHeard(double pass, int64_t passBeats, short beatsPerCycle, double beatMs,
                    double frameBeats) {
    // The mixer reaches a jump at the next frame after a stretch that ends just before it: a
    // position less than a frame short of a beat's start is at that start. Just under one
    // frame, so that a position a whole frame before it is not.
    constexpr double kFrameTolerance = 0.99;
    constexpr double kMaxBeatSleepMs = 40.0;
    constexpr double kPollingMs = 4.0;

    double beats = pass * double(passBeats);
    if (!std::isfinite(beats) || beats < 0.0)
        beats = 0.0;
    HeardBeat heard;
    heard.beat = int64_t(std::floor(beats + kFrameTolerance * frameBeats));
    // The pass's end is not its next sam: that is heard when the sequencer is back at the start
    // (a last step may play on into silence past the end of the sound before it is).
    heard.beat = std::min(heard.beat, passBeats - 1);
    heard.matra = short(heard.beat % beatsPerCycle + 1);
    const double leftMs = (double(heard.beat) + 1.0 - beats) * beatMs;
    if (std::isfinite(leftMs) && leftMs > kPollingMs)
        heard.sleepMs = std::min(leftMs / 2.0, kMaxBeatSleepMs);
    return heard;
}

double CycleFraction(double cycles) {
    if (!std::isfinite(cycles))
        return 0.0;
    // Subtracting 1 while above 1 leaves the fraction, or 1 for a whole number; fmod gives it
    // exactly and at once, however large the position.
    if (cycles > 1.0) {
        cycles = std::fmod(cycles, 1.0);
        if (cycles == 0.0)
            cycles = 1.0;
    }
    return cycles;
}

} // namespace beatmaps
