// The plan of one step. With every property at its default a step is a plain move of the
// channel, and the output is what it always was.

#include "playback/StepPlan.h"

#include "beatmaps/Truncate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace playback {
namespace {

constexpr double kCentsPerOctave = 1200.0;

// The output frames a reader moving `ratio` frames per output frame takes to reach `frames`.
int64_t FramesToReach(int64_t frames, double ratio) {
    constexpr double kSlack = 1e-9; // a whole number must not round up to the next
    return int64_t(std::ceil(double(frames) / ratio - kSlack));
}

} // namespace

// Mixing thread: no allocation, no I/O, no waiting.
int TransposedHz(double hz, long cents) {
    return beatmaps::Truncate<int>(hz * std::exp2(double(cents) / kCentsPerOctave));
}

// Mixing thread: no allocation, no I/O, no waiting.
StepPlan PlanStep(const StepRequest& r) {
    StepPlan plan;
    BASS_JOIN& join = plan.join;
    join.fade = r.fadeMs;
    plan.start = r.from;
    plan.stepEnd = r.end;
    if ((r.cents != 0 || r.centsBefore != 0) && r.baseRate != 0) {
        const int hz = TransposedHz(double(r.baseRate), r.cents);
        join.freq = hz > 0 ? DWORD(hz) : 0;
        if (r.cents != 0 && hz > 0) {
            // The reader now passes `ratio` frames of the sound per frame heard: the step
            // starts as far into its slice and ends where it has lasted as long as at 0 cents,
            // its rounding made up over the steps that follow.
            const double ratio = double(hz) / double(r.baseRate);
            const int64_t frameBytes = std::max<int64_t>(1, r.frameBytes);
            const int64_t slice = r.jump / frameBytes;
            const int64_t at = r.from / frameBytes;
            const int64_t heard = r.end / frameBytes - at;
            const int64_t begin = slice + std::llround(double(at - slice) * ratio);
            if (heard > 0) {
                const int64_t target = std::max<int64_t>(1, heard - std::llround(r.carry));
                int64_t frames = std::max<int64_t>(1, int64_t(std::floor(double(target) * ratio)));
                const int64_t took = FramesToReach(frames, ratio);
                if (const int64_t more = FramesToReach(frames + 1, ratio);
                    std::llabs(more - target) < std::llabs(took - target))
                    ++frames;
                plan.heard = heard;
                plan.start = begin * frameBytes;
                plan.stepEnd = (begin + frames) * frameBytes;
            }
        }
    }

    // Only a step longer than its slice has anything past the slice's end.
    if (r.tail != BASS_TAIL_RUNON && r.sliceEnd >= 0 && plan.stepEnd > r.sliceEnd &&
        r.sliceEnd > r.jump) {
        join.tail = r.tail;
        join.tailpos = QWORD(r.sliceEnd);
        join.tailfade = r.tailFadeMs;
    }

    join.tag = kTagStep | r.step;
    // A step that plays on past the end of the sound goes on in silence, where the position
    // stands still: its bytes do not tell its time either.
    if (r.cents != 0 || join.tail != BASS_TAIL_RUNON || plan.stepEnd > r.sourceBytes)
        join.tag |= kTagRetimed;
    if (r.placed)
        join.tag |= kTagPlaced;
    return plan;
}

} // namespace playback
