// Tempo in matras a minute: the factor it takes, and tap tempo.

#include "hosts/orvex-host/TempoBpm.h"

#include <gtest/gtest.h>

namespace {

TEST(TempoBpmTest, TheFactorPlaysTheRecordingAtTheTempoAskedWithinTheFactors) {
    struct Case {
        double recorded, bpm;
        std::optional<float> speed;
    };
    const Case cases[] = {
        {80.0, 90.0, float(80.0 / 90.0)},
        {80.0, 40.0, 2.0f},
        {80.0, 320.0, 0.25f},
        {80.0, 20.0, 4.0f},
        {80.0, 321.0, std::nullopt},
        {80.0, 19.9, std::nullopt},
        {0.0, 90.0, std::nullopt}, // no beat map, no tempo
        {80.0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto speed = host::SpeedOfBpm(c.recorded, c.bpm);
        EXPECT_EQ(speed, c.speed) << c.recorded << " bpm played at " << c.bpm;
    }
}

TEST(TempoBpmTest, FourTapsGiveTheTempoAndAPauseStartsAgain) {
    host::TapTempo taps;
    EXPECT_FALSE(taps.Tap(10.0));
    EXPECT_FALSE(taps.Tap(10.5));
    EXPECT_FALSE(taps.Tap(11.0));
    const auto four = taps.Tap(11.5);
    ASSERT_TRUE(four);
    EXPECT_NEAR(*four, 120.0, 1e-9);
    // Uneven taps: the mean interval.
    const auto five = taps.Tap(12.1);
    ASSERT_TRUE(five);
    EXPECT_NEAR(*five, 60.0 / (2.1 / 4), 1e-9);
    // After a pause the count starts again: three taps are not enough.
    EXPECT_FALSE(taps.Tap(20.0));
    EXPECT_FALSE(taps.Tap(20.75));
    EXPECT_FALSE(taps.Tap(21.5));
    const auto again = taps.Tap(22.25);
    ASSERT_TRUE(again);
    EXPECT_NEAR(*again, 80.0, 1e-9);
    // A clock that went back is a pause too.
    EXPECT_FALSE(taps.Tap(5.0));
}

} // namespace
