// The tanpura drone: a loop without a seam, plucked four times a round, its overtones rising.

#include "tools/demolibrary/TanpuraRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using demolibrary::FirstString;

TEST(TanpuraRecordingTest, TheLoopJoinsItsEndToItsStartWithoutASeam) {
    for (const FirstString first : {FirstString::Pa, FirstString::Ma, FirstString::Ni}) {
        SCOPED_TRACE(std::string(demolibrary::NameOf(first)));
        const std::vector<int16_t> s = demolibrary::RecordTanpura({277.18, first, 44100.0});
        const size_t frames = s.size() / 2;
        ASSERT_EQ(frames, size_t(demolibrary::kTanpuraLoopSeconds * 44100));
        // The largest step between neighbours inside the loop bounds the one across its join;
        // a cut tail or a jump in phase there would be far larger than a ringing string's.
        int inside = 0;
        for (size_t i = 1; i < frames; ++i)
            inside = std::max(inside, std::abs(s[2 * i] - s[2 * (i - 1)]));
        const int across = std::abs(s[0] - s[2 * (frames - 1)]);
        EXPECT_LE(across, inside);
        EXPECT_LT(across, 2000);
        // Never silent: the strings ring on into the next round.
        int quietest = 32767;
        for (size_t at = 0; at + 4410 <= frames; at += 4410) {
            int loudest = 0;
            for (size_t i = at; i < at + 4410; ++i)
                loudest = std::max(loudest, std::abs(int(s[2 * i])));
            quietest = std::min(quietest, loudest);
        }
        EXPECT_GT(quietest, 1000) << "a drone, not four notes";
    }
}

TEST(TanpuraRecordingTest, TheFirstStringLiesItsIntervalAboveTheLowSa) {
    const std::pair<const char*, double> cases[] = {{"pa", 700.0}, {"ma", 500.0}, {"ni", 1100.0}};
    for (const auto& [name, cents] : cases) {
        const auto first = demolibrary::FirstStringNamed(name);
        ASSERT_TRUE(first) << name;
        EXPECT_NEAR(1200.0 * std::log2(demolibrary::FirstStringRatio(*first)), cents, 1e-9) << name;
    }
    EXPECT_FALSE(demolibrary::FirstStringNamed("sa"));
}

} // namespace
