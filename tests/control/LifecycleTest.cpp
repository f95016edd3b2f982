// Window creation and destruction: ready-state notifications and the event timer.

#include "control/OrvexCtrl.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/RecordingSite.h"

#include <gtest/gtest.h>

namespace {

// Drives a control through window creation, timer ticks and window destruction and reads the
// effects off a recording site and sink. The site keeps the running timers and the count of
// repaints; the sink keeps the fired events. Tests connect them before WindowCreated, since the
// notifications and the event timer come from that call. Both belong to the fixture and so outlive
// the controls that the test bodies create and hand their addresses to.
class LifecycleTest : public testsupport::IsolatedDataHome {
protected:
    // Counts the ready-state events and checks on the way that each one carries the complete state
    // as its first argument.
    int ReadyNotifications() const {
        int n = 0;
        for (const auto& f : sink.fired)
            if (f.id == framework::kDispidReadyStateChange) {
                EXPECT_EQ(f.args.at(0).GetLong(), framework::kReadyStateComplete);
                ++n;
            }
        return n;
    }
    testsupport::RecordingSite site;
    testsupport::RecordingSink sink;
};

TEST_F(LifecycleTest, FirstWindowNotifiesTwiceAndARecreationOnce) {
    COrvexCtrl c;
    c.SetSite(&site);
    c.ConnectSink(&sink);
    c.InitNew();
    ASSERT_EQ(c.WindowCreated(), 0);
    EXPECT_EQ(ReadyNotifications(), 2);
    EXPECT_EQ(c.GetReadyState(), framework::kReadyStateComplete);

    c.WindowDestroying();
    // Drops the two events of the first creation, so the count below covers the second one alone.
    sink.fired.clear();
    ASSERT_EQ(c.WindowCreated(), 0);
    EXPECT_EQ(ReadyNotifications(), 1);
}

TEST_F(LifecycleTest, EverySinkIsCalled) {
    testsupport::RecordingSink second;
    COrvexCtrl c;
    c.SetSite(&site);
    c.ConnectSink(&sink);
    c.ConnectSink(&second);
    c.WindowCreated();
    // Counts events of any kind, so it also shows that creation fires nothing but the two
    // notifications while the event timer is off.
    EXPECT_EQ(sink.fired.size(), 2u);
    EXPECT_EQ(second.fired.size(), 2u);
}

TEST_F(LifecycleTest, EventTimerFollowsTheWindowWhenActive) {
    COrvexCtrl c;
    c.SetSite(&site);
    c.bTimerActive = TRUE;
    c.TimerMillisec = 250;
    c.WindowCreated();
    ASSERT_EQ(site.timers.count(COrvexCtrl::kEventTimerId), 1u);
    EXPECT_EQ(site.timers[COrvexCtrl::kEventTimerId], 250u);
    c.WindowDestroying();
    EXPECT_EQ(site.timers.count(COrvexCtrl::kEventTimerId), 0u);
}

TEST_F(LifecycleTest, WindowCreationFailureStartsNoTimer) {
    // The last argument makes this site fail to give a window.
    testsupport::RecordingSite noWindow(400, 40, false);
    COrvexCtrl c;
    c.SetSite(&noWindow);
    c.ConnectSink(&sink);
    c.bTimerActive = TRUE;
    EXPECT_EQ(c.WindowCreated(), -1);
    // The failure ends creation before the timer and before the notifications, even though
    // bTimerActive is set.
    EXPECT_TRUE(noWindow.timers.empty());
    EXPECT_TRUE(sink.fired.empty());
}

TEST_F(LifecycleTest, TimerPeriodsAreClampedAsAWindowingSystemWould) {
    struct Case {
        LONG millisec;
        uint32_t expected;
    };
    // Periods below 10 are raised to 10. A negative one is taken as unsigned, so -1 becomes
    // 0xFFFFFFFF and is cut to the upper limit 0x7FFFFFFF.
    const Case cases[] = {{0, 10}, {-1, 0x7FFFFFFF}, {5, 10}, {1000, 1000}};
    for (const Case& k : cases) {
        testsupport::RecordingSite s;
        COrvexCtrl c;
        c.SetSite(&s);
        c.bTimerActive = TRUE;
        c.TimerMillisec = k.millisec;
        c.WindowCreated();
        EXPECT_EQ(s.timers[COrvexCtrl::kEventTimerId], k.expected)
            << "TimerMillisec " << k.millisec;
    }
}

} // namespace

namespace {

// Adds a count of Timer events to the inherited site and sink, for tests that call TimerTicked
// directly without a window.
class TimerTickTest : public LifecycleTest {
protected:
    int TimerEvents() const {
        int n = 0;
        for (const auto& f : sink.fired)
            n += f.id == COrvexCtrl::kDispidTimerEvent && f.name == "Timer";
        return n;
    }
};

TEST_F(TimerTickTest, RepaintTickRepaintsUntilbTalaTimerIsClearedThenStopsWithoutRepainting) {
    COrvexCtrl c;
    c.SetSite(&site);
    c.bTalaTimer = TRUE;
    c.StartRepaintTimer();
    ASSERT_EQ(c.nRepaintTimer, COrvexCtrl::kRepaintTimerId);
    EXPECT_EQ(site.timers[COrvexCtrl::kRepaintTimerId], COrvexCtrl::kRepaintPeriodMs);

    c.TimerTicked(COrvexCtrl::kRepaintTimerId);
    EXPECT_EQ(site.invalidations, 1);

    c.PutProperty("bTalaTimer", framework::Variant::Bool(false)); // repaints once itself
    const int afterClear = site.invalidations;
    EXPECT_EQ(site.timers.count(COrvexCtrl::kRepaintTimerId), 1u) << "not stopped at once";
    // This tick finds bTalaTimer cleared: it stops the timer and zeroes nRepaintTimer instead of
    // repainting.
    c.TimerTicked(COrvexCtrl::kRepaintTimerId);
    EXPECT_EQ(site.invalidations, afterClear);
    EXPECT_EQ(c.nRepaintTimer, 0u);
    EXPECT_EQ(site.timers.count(COrvexCtrl::kRepaintTimerId), 0u);
}

TEST_F(TimerTickTest, AnyOtherIdentifierIsAnEventTick) {
    COrvexCtrl c;
    c.SetSite(&site);
    c.ConnectSink(&sink);
    c.bTimerActive = TRUE;
    c.TimerTicked(COrvexCtrl::kEventTimerId);
    c.TimerTicked(77);
    EXPECT_EQ(TimerEvents(), 2);
    EXPECT_EQ(site.invalidations, 0);

    // Entered by hand because no window was created, so that the stop below has something to
    // remove.
    site.timers[COrvexCtrl::kEventTimerId] = 1000;
    c.bTimerActive = FALSE;
    // The tick's own number does not matter: with bTimerActive off it fires no event and stops
    // kEventTimerId.
    c.TimerTicked(77);
    EXPECT_EQ(TimerEvents(), 2);
    EXPECT_EQ(site.timers.count(COrvexCtrl::kEventTimerId), 0u) << "the event timer is stopped";
}

TEST_F(TimerTickTest, RefusedRepaintTimerLeavesNoIdentifier) {
    COrvexCtrl c;
    c.SetSite(&site);
    c.ConnectSink(&sink);
    // Has to be set before StartRepaintTimer, which stores an identifier only if the site grants
    // the timer.
    site.refuseTimers = true;
    c.bTalaTimer = TRUE;
    c.StartRepaintTimer();
    EXPECT_EQ(c.nRepaintTimer, 0u);
    // With no repaint timer running, every tick is an event tick: no repaint.
    c.bTimerActive = TRUE;
    c.TimerTicked(COrvexCtrl::kRepaintTimerId);
    EXPECT_EQ(site.invalidations, 0);
    EXPECT_EQ(TimerEvents(), 1);
}

} // namespace
