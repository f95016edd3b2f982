// From the channel's byte position to the marker column and the beat number, with a real stream
// on the offline device whose position each frame sets.

#include "tests/display/DisplayFixture.h"

#include <limits>
#include <string>

namespace displaytest {
namespace {

// 400 x 40 with the count area.
constexpr int kUsable = 316;
constexpr int kCountLeft = 332;
constexpr int kFontHeight = 50;

class CyclePositionTest : public DisplayTest {
protected:
    // The plain computation over a grid of quarters.
    COrvexCtrl& PlainControl(HSTREAM stream, float speed, short loops) {
        COrvexCtrl& c = Control();
        c.bTalaCount = TRUE;
        c.bSnapMainBeats = FALSE;
        c.nSourceBytes = 1000000;
        c.nGridSteps = 4;
        for (int i = 0; i <= 4; ++i)
            c.SliceGrid[i] = 0.25f * float(i);
        c.bVariable = TRUE;
        c.propSpeedCurrent = speed;
        c.nLoops = loops;
        Animate(c, stream);
        return c;
    }

    // The order-aware example's tables: four source slices of a quarter each, played over eight
    // steps of an eighth in the order 0, 1, 2, 3, 0, 1, 2, 3.
    static void EightStepsOverFourSlices(COrvexCtrl& c) {
        c.nSourceBytes = 1000000;
        c.nSourceSlices = 4;
        for (int i = 0; i <= 4; ++i)
            c.SliceStarts[i] = 0.25f * float(i);
        c.nGridSteps = 8;
        for (int i = 0; i <= 8; ++i) {
            c.SliceGrid[i] = 0.125f * float(i);
            c.SliceOrder[i] = uint16_t(i % 4);
        }
    }

    // The marker in the top row, and exactly `number` standing at `numberX` in the count area.
    void ExpectFrame(const gfx::Bitmap& window, int column, int number, int numberX,
                     const std::string& label) {
        EXPECT_EQ(ColumnsOf(window, 0, kRed), (std::vector<int>{column, column + 1})) << label;
        const gfx::Bitmap expected =
            NumberOnly(400, 40, kFontHeight, numberX, std::to_string(number));
        EXPECT_EQ(FirstDifference(window, expected, kUsable + 2, 0, 400, 40), "") << label;
    }
};

TEST_F(CyclePositionTest, PlainWorkedExample) {
    struct Case {
        const char* name;
        QWORD position;
        float speed;
        short loops;
        int column;
        int number;
        int numberX;
    };
    const Case cases[] = {
        {"a quarter", 250000, 1.0f, 1, 79, 5, 357},
        {"half speed", 300000, 0.5f, 1, 110, 6, 357},
        {"half speed, two cycles", 300000, 0.5f, 2, 221, 12, kCountLeft},
        {"c = 1.0 stays 1.0", 500000, 1.0f, 2, kUsable, 17, kCountLeft},
        {"no cycles", 250000, 1.0f, 0, 0, 1, 357},
        {"1.5 wraps to 0.5", 500000, 1.0f, 3, 158, 9, 357},
        {"2.0 wraps to 1.0", 500000, 1.0f, 4, kUsable, 17, kCountLeft},
    };
    for (const Case& k : cases) {
        // Each control frees its stream when it goes, so each case plays a stream of its own.
        COrvexCtrl& c = PlainControl(PlayingSound(), k.speed, k.loops);
        SetPosition(k.position);
        const gfx::Bitmap& window = Paint();
        EXPECT_EQ(c.MarkerX, k.column) << k.name;
        ExpectFrame(window, k.column, k.number, k.numberX, k.name);
    }
}

TEST_F(CyclePositionTest, OrderAwareWorkedExampleFrameByFrame) {
    struct Frame {
        QWORD position;
        uint16_t step; // DisplayOrderPos after the frame
        int column;
        int number;
    };
    // The step back from 0.8 to 0.05 is the sequencer's jump: the display moves to step 4.
    const Frame frames[] = {
        {100000, 0, 31, 2}, {300000, 1, 55, 3},   {550000, 2, 94, 5},   {800000, 3, 134, 7},
        {50000, 4, 173, 9}, {300000, 5, 213, 11}, {600000, 6, 268, 14}, {800000, 7, 292, 15},
    };
    // Either flag selects the order-aware computation.
    for (const bool fromOrderFile : {false, true}) {
        const HSTREAM stream = PlayingSound();
        COrvexCtrl& c = Control();
        c.bTalaCount = TRUE;
        c.bSnapMainBeats = !fromOrderFile;
        c.bSliceOrder = fromOrderFile;
        EightStepsOverFourSlices(c);
        Animate(c, stream);
        for (const Frame& f : frames) {
            const std::string label =
                (fromOrderFile ? "order file, " : "snap, ") + std::to_string(f.position);
            SetPosition(f.position);
            const gfx::Bitmap& window = Paint();
            EXPECT_EQ(c.DisplayOrderPos, f.step) << label;
            EXPECT_EQ(c.MarkerX, f.column) << label;
            ExpectFrame(window, f.column, f.number, f.number < 10 ? 357 : kCountLeft, label);
        }
    }
}

// A step whose slice the map does not have plays slice 0; the marker stands where that is heard.
TEST_F(CyclePositionTest, AStepOfAMissingSliceIsFoundWhereSliceZeroIsHeard) {
    const HSTREAM stream = PlayingSound();
    COrvexCtrl& c = Control();
    c.bTalaCount = TRUE;
    c.bSliceOrder = TRUE;
    c.nSourceBytes = 1000000;
    c.nSourceSlices = 4;
    c.nGridSteps = 4;
    const uint16_t order[] = {3, 60000, 1, 2};
    for (int i = 0; i <= 4; ++i) {
        c.SliceStarts[i] = 0.25f * float(i);
        c.SliceGrid[i] = 0.25f * float(i);
    }
    for (int i = 0; i < 4; ++i)
        c.SliceOrder[i] = order[i];
    Animate(c, stream);
    SetPosition(800000); // step 0: slice 3
    Paint();
    SetPosition(100000); // step 1: slice 0, jumped back to
    Paint();
    EXPECT_EQ(c.DisplayOrderPos, 1);
    EXPECT_EQ(c.MarkerX, 110); // (0.25 + 0.1) x 316
}

TEST_F(CyclePositionTest, TablesOutOfRangeDrawWithoutFault) {
    struct Case {
        const char* name;
        bool snap;
        uint16_t sourceSlices;
        uint16_t gridSteps;
        uint16_t orderPos;
        float grid; // every SliceGrid entry
        short loops;
        short beats;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"counts past the tables", true, 9999, 600, 550, 0.5f, 1, 16},
        {"cursor past the table", true, 4, 511, 65535, 0.5f, 1, 16},
        {"huge grid", false, 4, 600, 0, 1e30f, 32767, 16},
        {"huge negative grid", true, 4, 8, 0, -1e30f, 32767, 16},
        {"NaN grid", true, 4, 8, 0, nan, 1, 16},
        {"infinite grid", false, 4, 8, 0, inf, 1, 16},
        {"negative cycles", false, 4, 8, 0, 0.5f, -3, 16},
        {"many beats", true, 4, 8, 0, 0.5f, 1, 32767},
    };
    for (const Case& k : cases) {
        const HSTREAM stream = PlayingSound();
        COrvexCtrl& c = Control();
        c.bTalaCount = TRUE;
        c.bSnapMainBeats = k.snap;
        c.nSourceBytes = 1000000;
        c.nSourceSlices = k.sourceSlices;
        c.nGridSteps = k.gridSteps;
        c.DisplayOrderPos = k.orderPos;
        for (float& g : c.SliceGrid)
            g = k.grid;
        c.nLoops = k.loops;
        c.nLoopCount = k.beats;
        Animate(c, stream);
        for (const QWORD position : {QWORD(600000), QWORD(200000), QWORD(200000)}) {
            SetPosition(position);
            const gfx::Bitmap& window = Paint();
            EXPECT_LT(c.DisplayOrderPos, COrvexCtrl::kMapEntries) << k.name;
            // The baseline is drawn, under a marker wherever it stands.
            EXPECT_GE(ColumnsOf(window, 39, kBlack).size(), 316u) << k.name;
        }
    }
}

TEST_F(CyclePositionTest, RepaintAtAnUnchangedPositionKeepsTheStep) {
    // 0.3 rounds up to a float: a comparison in double would see every repaint as a step back.
    const HSTREAM stream = PlayingSound();
    COrvexCtrl& c = Control();
    EightStepsOverFourSlices(c);
    c.m_channel = stream;
    SetPosition(300000);
    for (int repaint = 0; repaint < 3; ++repaint) {
        c.bTalaTimer = TRUE; // the timer stays off: every paint draws in full
        Paint();
        EXPECT_EQ(c.DisplayOrderPos, 1) << repaint;
        EXPECT_EQ(c.LastDrawnPos, 0.3f) << repaint;
    }
}

TEST_F(CyclePositionTest, MarkerAndNumberOnlyWhilePlayingAndAnimated) {
    struct Case {
        const char* name;
        bool playing;
        bool timer;
    };
    const Case cases[] = {
        {"playing, timer", true, true},
        {"playing, no timer", true, false},
        {"paused, timer", false, true},
        {"paused, no timer", false, false},
    };
    for (const Case& k : cases) {
        const HSTREAM stream = PlayingSound();
        COrvexCtrl& c = PlainControl(stream, 1.0f, 1);
        SetPosition(250000);
        if (!k.playing) {
            ASSERT_TRUE(BASS_ChannelPause(stream));
        }
        if (!k.timer)
            c.StopRepaintTimer();
        else if (c.nRepaintTimer == 0)
            c.StartRepaintTimer();
        const gfx::Bitmap& window = Paint();
        EXPECT_EQ(c.MarkerX, 79) << k.name; // computed whether shown or not
        const bool shown = k.playing && k.timer;
        EXPECT_EQ(ColumnsOf(window, 0, kRed).size(), shown ? 2u : 0u) << k.name;
        const gfx::Bitmap expected = shown ? NumberOnly(400, 40, kFontHeight, 357, "5")
                                           : NumberOnly(400, 40, kFontHeight, 357, "");
        EXPECT_EQ(FirstDifference(window, expected, kUsable + 2, 0, 400, 40), "") << k.name;
        // Ticks and baseline in every case.
        EXPECT_EQ(window.Pixel(317, 39), kBlack) << k.name;
        EXPECT_EQ(window.Pixel(1, 0), kBlack) << k.name;
    }
}

TEST_F(CyclePositionTest, WithoutAChannelTheMarkerStandsAtZeroUnseen) {
    COrvexCtrl& c = Control();
    c.bTalaCount = TRUE;
    c.bTalaTimer = TRUE;
    c.MarkerX = 123;
    c.StartRepaintTimer();
    const gfx::Bitmap& window = Paint();
    EXPECT_EQ(c.MarkerX, 0);
    EXPECT_TRUE(ColumnsOf(window, 0, kRed).empty());
    EXPECT_EQ(
        FirstDifference(window, NumberOnly(400, 40, kFontHeight, 0, ""), kUsable + 2, 0, 400, 40),
        "");
}

TEST_F(CyclePositionTest, AnUnmovedMarkerSkipsTheFrame) {
    const HSTREAM stream = PlayingSound();
    COrvexCtrl& c = PlainControl(stream, 1.0f, 1);
    SetPosition(250000);
    Paint();
    ASSERT_EQ(c.MarkerX, 79);

    // Same column (79.0013): nothing is drawn, not even the new start line.
    SetPosition(250004);
    c.StartFraction = 0.5f;
    gfx::Bitmap untouched(400, 40);
    FillBitmap(untouched, kGuard);
    gfx::Surface surface(untouched);
    c.DrawCycle(surface, {0, 0, 400, 40}, {0, 0, 400, 40});
    EXPECT_EQ(ColumnsOf(untouched, 0, kGuard).size(), 400u);
    EXPECT_EQ(ColumnsOf(untouched, 39, kGuard).size(), 400u);

    // The host's paint still shows the previous frame.
    FillBitmap(Window(), kGuard);
    const gfx::Bitmap& again = Paint();
    EXPECT_EQ(ColumnsOf(again, 0, kRed), (std::vector<int>{79, 80}));
    EXPECT_TRUE(ColumnsOf(again, 0, kGreen).empty());

    // The next column draws the whole frame again.
    SetPosition(253200); // 80.01
    const gfx::Bitmap& moved = Paint();
    EXPECT_EQ(c.MarkerX, 80);
    EXPECT_EQ(ColumnsOf(moved, 0, kRed), (std::vector<int>{80, 81}));
    EXPECT_EQ(ColumnsOf(moved, 0, kGreen), (std::vector<int>{158, 159}));

    // Without the timer every request draws.
    c.StopRepaintTimer();
    c.StartFraction = 0.75f;
    const gfx::Bitmap& stopped = Paint();
    EXPECT_TRUE(ColumnsOf(stopped, 0, kRed).empty());
    EXPECT_EQ(ColumnsOf(stopped, 0, kGreen), (std::vector<int>{237, 238}));
}

TEST_F(CyclePositionTest, SwitchedOffShowsOnlyTheBackgroundWhilePlaying) {
    const HSTREAM stream = PlayingSound();
    COrvexCtrl& c = PlainControl(stream, 1.0f, 1);
    SetPosition(250000);
    c.bTalaTimer = FALSE; // the timer still runs until its next tick
    c.StartFraction = 0.5f;
    c.bckgrndColour = 0x00FF8000;
    c.MarkerX = 5;
    const gfx::Bitmap& window = Paint();
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(ColumnsOf(window, y, gfx::Rgb(0x00, 0x80, 0xFF)).size(), 400u) << y;
    EXPECT_EQ(c.MarkerX, 5); // no position was computed
}

} // namespace
} // namespace displaytest
