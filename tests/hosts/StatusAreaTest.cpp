// The practice window's status area: what it says about the beat being heard and the tempo.

#include "hosts/orvex-host/StatusArea.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusAreaTest, TheLinesNameTheTalaTempoMatraBolMarkCycleKeyAndRamp) {
    host::PracticeStatus s;
    s.sound = "teentaal.wav";
    s.tala = host::FindTala("teentaal");
    s.beats = 16;
    s.speed = 0.8;
    s.recordedBpm = 80.0;
    s.matra = 9;
    s.cycle = 2;
    s.keyCents = -110;
    s.rampTempo = 105.0;
    s.playing = true;
    const std::vector<std::string> expected = {
        "teentaal.wav   teentaal 16 (4+4+4+4)",
        "tempo 125 %   100.0 bpm   16 beats x 1",
        "playing   matra 9 dha [0]   cycle 3",
        "key -110 cents   ramp 105 %",
    };
    EXPECT_EQ(host::StatusLines(s), expected);

    // Another cycle than the tala's: no bols; before the first beat: no matra; no ramp.
    s.beats = 8;
    s.matra = 0;
    s.rampTempo.reset();
    s.playing = false;
    s.keyCents = 0;
    const std::vector<std::string> plain = {
        "teentaal.wav",
        "tempo 125 %   100.0 bpm   8 beats x 1",
        "stopped (Space plays)",
        "key 0 cents",
    };
    EXPECT_EQ(host::StatusLines(s), plain);
}

} // namespace
