// The practice window's status area: what it says about the beat being heard and the tempo.

#include "hosts/orvex-host/StatusArea.h"
#include "hosts/orvex-host/HeardStep.h"

#include <gtest/gtest.h>

#include <functional>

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

host::PracticeStatus TeentaalAt(int matra) {
    host::PracticeStatus s;
    s.sound = "teentaal.wav";
    s.tala = host::FindTala("teentaal");
    s.beats = 16;
    s.speed = 1.0;
    s.recordedBpm = 80.0;
    s.matra = matra;
    s.playing = true;
    return s;
}

// The line a script reads at each beat: one fixed format, the flags after it where they apply.
TEST(StatusAreaTest, TheReportLineHasOneFormatAndItsFlags) {
    struct Case {
        const char* what;
        std::function<void(host::PracticeStatus&)> change;
        const char* line;
    };
    const Case cases[] = {
        {"plain", [](host::PracticeStatus&) {}, "matra 6 bol dhin tempo 100.0 % bpm 80.0 key 0"},
        {"slower, key down",
         [](host::PracticeStatus& s) {
             s.speed = 1.25;
             s.keyCents = -110;
         },
         "matra 6 bol dhin tempo 80.0 % bpm 64.0 key -110"},
        {"key up", [](host::PracticeStatus& s) { s.keyCents = 100; },
         "matra 6 bol dhin tempo 100.0 % bpm 80.0 key +100"},
        {"another slice heard", [](host::PracticeStatus& s) { s.heardBeat = 3; },
         "matra 6 bol dha tempo 100.0 % bpm 80.0 key 0"},
        {"capped",
         [](host::PracticeStatus& s) {
             s.speed = 2.0;
             s.capTempo = 50.0;
         },
         "matra 6 bol dhin tempo 50.0 % bpm 40.0 key 0 capped"},
        {"ramp", [](host::PracticeStatus& s) { s.rampTempo = 85.0; },
         "matra 6 bol dhin tempo 100.0 % bpm 80.0 key 0 ramp 85 %"},
        {"no beat map",
         [](host::PracticeStatus& s) {
             s.beatMap = false;
             s.speed = 1.2;
         },
         "matra 6 bol dhin tempo 100.0 % bpm 0.0 key 0 no beat map"},
        {"no tala", [](host::PracticeStatus& s) { s.tala = nullptr; },
         "matra 6 bol - tempo 100.0 % bpm 80.0 key 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::PracticeStatus s = TeentaalAt(6);
        c.change(s);
        EXPECT_EQ(host::StatusReport(s), c.line);
    }
}

// The status area says what is heard: the cap, a sound's own tempo and how to draft a beat
// map, the volume.
TEST(StatusAreaTest, TheLinesTellTheCapTheOwnTempoAndTheVolume) {
    host::PracticeStatus capped = TeentaalAt(6);
    capped.speed = 2.0;
    capped.capTempo = 50.0;
    capped.volume = 240;
    const std::vector<std::string> cappedLines = host::StatusLines(capped);
    ASSERT_EQ(cappedLines.size(), 4u);
    EXPECT_EQ(cappedLines[1], "tempo 50 %   40.0 bpm   capped at 50 %   16 beats x 1");
    EXPECT_EQ(cappedLines[3], "key 0 cents   volume 240");

    host::PracticeStatus own = TeentaalAt(6);
    own.sound = "mine.wav";
    own.tala = nullptr;
    own.beatMap = false;
    const std::vector<std::string> ownLines = host::StatusLines(own);
    ASSERT_EQ(ownLines.size(), 5u);
    EXPECT_EQ(ownLines[1], "tempo 100 % (its own: no beat map)   16 beats x 1");
    EXPECT_EQ(ownLines[4], "no beat map: orvex-host beatmap mine.wav --beats 16 drafts one");
}

// Which beat of the recording a beat of the cycle plays: the tables' own order, or the order a
// slice order and a second grid give (the demo's teentaal variation: twelve steps a matra, then
// eight of half a matra playing slices 12 to 15 twice).
TEST(StatusAreaTest, TheRecordingsBeatHeardFollowsTheSliceOrder) {
    beatmaps::SliceTables plain;
    plain.nSourceSlices = 16;
    plain.nGridSteps = 16;
    plain.bVariable = 1;
    for (int k = 0; k <= 16; ++k) {
        plain.SliceStarts[size_t(k)] = float(k) / 16.0f;
        plain.SliceGrid[size_t(k)] = float(k) / 16.0f;
        plain.SliceOrder[size_t(k)] = uint16_t(k);
    }
    beatmaps::SliceTables variation = plain;
    variation.nGridSteps = 20;
    variation.bSliceOrder = 1;
    const uint16_t order[] = {0, 1, 2, 3, 0, 3, 1, 2, 8, 9, 10, 11, 12, 13, 14, 15, 12, 13, 14, 15};
    for (int q = 0; q < 20; ++q) {
        variation.SliceOrder[size_t(q)] = order[q];
        variation.SliceGrid[size_t(q)] =
            q < 12 ? float(q) / 16.0f : (12.0f + float(q - 12) / 2) / 16.0f;
    }
    variation.SliceGrid[20] = 1.0f;
    struct Case {
        const beatmaps::SliceTables* tables;
        int matra;
        int heard;
    };
    const Case cases[] = {{&plain, 1, 0},     {&plain, 6, 5},       {&plain, 16, 15},
                          {&variation, 5, 0}, {&variation, 6, 3},   {&variation, 7, 1},
                          {&variation, 8, 2}, {&variation, 13, 12}, {&variation, 15, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matra);
        EXPECT_EQ(host::RecordingBeatHeard(*c.tables, 16, 1, c.matra, 0), c.heard);
    }
    // A cycle that is not the recording's beats has no beat of it to name.
    EXPECT_EQ(host::RecordingBeatHeard(plain, 12, 1, 3, 0), -1);
}

} // namespace
