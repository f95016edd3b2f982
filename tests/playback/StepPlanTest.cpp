// The plan of one step, worked out without a channel: what a key, a tail and the carry of the
// steps before make of a step's start, end and join.

#include "playback/StepPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using playback::PlanStep;
using playback::StepRequest;

constexpr int64_t kFrameBytes = 4;
constexpr DWORD kBase = 44100;

StepRequest Step(uint16_t q, int64_t sliceFrame, int64_t frames) {
    StepRequest r;
    r.step = q;
    r.jump = sliceFrame * kFrameBytes;
    r.from = r.jump;
    r.end = (sliceFrame + frames) * kFrameBytes;
    r.sourceBytes = 1000000 * kFrameBytes;
    r.baseRate = kBase;
    r.frameBytes = kFrameBytes;
    return r;
}

TEST(StepPlan, AtTheDefaultsAStepIsAPlainMove) {
    struct Case {
        const char* name;
        StepRequest request;
        bool retimed;
    };
    StepRequest past = Step(7, 999000, 5000); // ends past the sound's end
    StepRequest faded = Step(2, 3000, 900);
    faded.fadeMs = 20;
    StepRequest loaded = Step(4, 8000, 1000);
    loaded.from = loaded.jump + 400;
    loaded.placed = true;
    const Case cases[] = {
        {"a step", Step(3, 4000, 1500), false},
        {"a step past the sound's end", past, true},
        {"a crossfaded step", faded, false},
        {"a load's first step", loaded, false},
    };
    for (const Case& k : cases) {
        const playback::StepPlan plan = PlanStep(k.request);
        EXPECT_EQ(plan.start, k.request.from) << k.name;
        EXPECT_EQ(plan.stepEnd, k.request.end) << k.name;
        EXPECT_EQ(plan.heard, 0) << k.name;
        EXPECT_EQ(plan.join.freq, 0u) << k.name << ": the rate stays";
        EXPECT_EQ(plan.join.tail, DWORD(BASS_TAIL_RUNON)) << k.name;
        EXPECT_EQ(plan.join.fade, k.request.fadeMs) << k.name;
        EXPECT_EQ(plan.join.tag & playback::kTagStepMask, k.request.step) << k.name;
        EXPECT_NE(plan.join.tag & playback::kTagStep, 0u) << k.name;
        EXPECT_EQ((plan.join.tag & playback::kTagRetimed) != 0, k.retimed) << k.name;
        EXPECT_EQ((plan.join.tag & playback::kTagPlaced) != 0, k.request.placed) << k.name;
    }
}

TEST(StepPlan, UnderAKeyAStepLastsWhatItsTimeAndTheCarryLeave) {
    // The reader passes `ratio` frames of the sound a frame heard: the frames the plan gives
    // the step are heard for the step's own time less what the steps before ran over, to the
    // nearest output frame the ratio allows.
    for (long cents = -1200; cents <= 1200; cents += 100) {
        if (cents == 0)
            continue;
        const int hz = playback::TransposedHz(double(kBase), cents);
        const double ratio = double(hz) / double(kBase);
        for (const int64_t frames : {int64_t(7), int64_t(1000), int64_t(22050)}) {
            for (const double carry : {-2.0, 0.0, 1.4}) {
                const std::string label = std::to_string(cents) + " cents, " +
                                          std::to_string(frames) + " frames, carry " +
                                          std::to_string(carry);
                StepRequest r = Step(5, 6000, frames);
                r.cents = cents;
                r.carry = carry;
                const playback::StepPlan plan = PlanStep(r);
                EXPECT_EQ(plan.join.freq, DWORD(hz)) << label;
                EXPECT_EQ(plan.start, r.jump) << label << ": from its slice's start";
                EXPECT_EQ(plan.heard, frames) << label;
                EXPECT_NE(plan.join.tag & playback::kTagRetimed, 0u) << label;
                const double source = double(plan.stepEnd - plan.start) / double(kFrameBytes);
                const double lasts = std::ceil(source / ratio - 1e-9);
                const double target = double(frames) - std::round(carry);
                // Slower than the sound, a frame more of it is heard for two frames at most.
                EXPECT_LE(std::abs(lasts - target), ratio >= 1.0 ? 0.0 : 1.0) << label;
            }
        }
    }
}

TEST(StepPlan, BackFromAKeyTheRateReturns) {
    StepRequest r = Step(1, 2000, 1000);
    r.centsBefore = 300;
    const playback::StepPlan plan = PlanStep(r);
    EXPECT_EQ(plan.join.freq, kBase);
    EXPECT_EQ(plan.start, r.from);
    EXPECT_EQ(plan.stepEnd, r.end);
    EXPECT_EQ(plan.join.tag & playback::kTagRetimed, 0u);
}

TEST(StepPlan, ATailOnlyPastTheSlicesEnd) {
    struct Case {
        const char* name;
        int64_t sliceEndFrame; // -1: the tables have none
        bool tail;
    };
    // The step: 1500 frames from frame 4000.
    const Case cases[] = {
        {"a slice longer than the step", 6000, false}, {"a slice as long as the step", 5500, false},
        {"a slice shorter than the step", 5000, true}, {"no slice after it", -1, false},
        {"a slice end at its start", 4000, false},
    };
    for (const Case& k : cases) {
        StepRequest r = Step(3, 4000, 1500);
        r.sliceEnd = k.sliceEndFrame < 0 ? -1 : k.sliceEndFrame * kFrameBytes;
        r.tail = BASS_TAIL_GATE;
        r.tailFadeMs = 2;
        const playback::StepPlan plan = PlanStep(r);
        EXPECT_EQ(plan.join.tail, DWORD(k.tail ? BASS_TAIL_GATE : BASS_TAIL_RUNON)) << k.name;
        EXPECT_EQ((plan.join.tag & playback::kTagRetimed) != 0, k.tail) << k.name;
        if (k.tail) {
            EXPECT_EQ(plan.join.tailpos, QWORD(r.sliceEnd)) << k.name;
            EXPECT_EQ(plan.join.tailfade, 2u) << k.name;
        }
        EXPECT_EQ(plan.stepEnd, r.end) << k.name << ": a tail does not move the step's end";
    }
}

} // namespace
