// The practice window's own timers: when the loop is to wake, which timers are due in which
// order, a timer that fell behind, and a stopped timer that never fires again.

#include "hosts/orvex-host/WindowTimers.h"

#include <gtest/gtest.h>

namespace {

using host::WindowTimers;
using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(WindowTimers, DueInOrderRescheduledByTheirPeriods) {
    const WindowTimers::Clock::time_point t0{};
    WindowTimers timers;
    EXPECT_EQ(timers.MsUntilNext(t0), -1) << "no timer: wait for events only";
    timers.Start(1, 40, t0);
    timers.Start(3, 15, t0);
    struct Step {
        WindowTimers::Clock::duration at;
        int wait;                  // MsUntilNext before taking
        std::vector<uint32_t> due; // TakeDue
    };
    const Step steps[] = {
        {microseconds(14500), 1, {}}, // half a millisecond left rounds up, never down to a spin
        {milliseconds(15), 0, {3}},
        {milliseconds(29), 1, {}},
        {milliseconds(45), 0, {3, 1}}, // 3 was due at 30, 1 at 40: the earlier first
        // 3 fell behind (due at 45 was taken at 45; next 60): at 100 it fires once, then at 115.
        {milliseconds(100), 0, {3, 1}},
        {milliseconds(114), 1, {}},
        {milliseconds(115), 0, {3}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::chrono::duration_cast<microseconds>(step.at).count());
        EXPECT_EQ(timers.MsUntilNext(t0 + step.at), step.wait);
        EXPECT_EQ(timers.TakeDue(t0 + step.at), step.due);
    }
}

TEST(WindowTimers, AStoppedOrRestartedTimerKeepsNoOldTick) {
    const WindowTimers::Clock::time_point t0{};
    WindowTimers timers;
    timers.Start(2, 10, t0);
    timers.Stop(2);
    EXPECT_FALSE(timers.Running(2));
    EXPECT_TRUE(timers.TakeDue(t0 + milliseconds(50)).empty());
    EXPECT_EQ(timers.MsUntilNext(t0 + milliseconds(50)), -1);

    timers.Start(4, 10, t0);
    timers.Start(4, 30, t0 + milliseconds(5)); // a restart counts from then, at its new period
    EXPECT_TRUE(timers.TakeDue(t0 + milliseconds(34)).empty());
    EXPECT_EQ(timers.TakeDue(t0 + milliseconds(35)), std::vector<uint32_t>{4});
    timers.Start(5, 0, t0); // a period of 0 is 1 ms, not a loop that never sleeps
    EXPECT_EQ(timers.MsUntilNext(t0), 1);
}

} // namespace
