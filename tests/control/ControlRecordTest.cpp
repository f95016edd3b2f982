// The record after construction and initialise-new, and the process-wide instance table.

#include "control/OrvexCtrl.h"
#include "tests/support/IsolatedDataHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks what a control holds after construction and after InitNew, and how controls enter and
// leave the process-wide instance table. Construction claims a table entry if one is free and
// destruction gives it up, so the tests on entries depend on which controls are alive at that
// moment.
class ControlRecordTest : public testsupport::IsolatedDataHome {};

TEST_F(ControlRecordTest, ConstructorAndInitNewGiveTheDocumentedDefaults) {
    COrvexCtrl c;
    // Constructor-given values.
    EXPECT_EQ(c.nLoopBytes, 10000);
    EXPECT_EQ(c.nSourceBytes, 10000);
    EXPECT_EQ(c.SampleLength, 0.0);
    EXPECT_EQ(c.nSamples, 0.0);
    EXPECT_EQ(c.bPropsExchanged, 0);
    EXPECT_EQ(c.bSliceOrder, 0);
    EXPECT_EQ(c.bSnapMainBeats, 1);
    EXPECT_EQ(c.fMaxSpeed, 1.0f);
    EXPECT_EQ(c.StartFraction, 0.0f);
    EXPECT_EQ(c.nRepaintTimer, 0u);
    EXPECT_EQ(c.MarkerX, 0);
    EXPECT_EQ(c.nLoopsLoaded, 1);
    EXPECT_EQ(c.nLoops, 1);
    EXPECT_EQ(c.nLoopCount, 16);
    EXPECT_EQ(c.OffscreenBitmap, nullptr);
    EXPECT_EQ(c.m_channel, 0u);
    EXPECT_EQ(c.propSpeed, 0.5f);
    EXPECT_EQ(c.nCurrentStep.load(), 0);
    EXPECT_EQ(c.nGridSteps, 20);
    EXPECT_EQ(c.nSourceSlices, 20);
    EXPECT_EQ(c.BeatMap[0], 0.0f);
    EXPECT_EQ(c.BeatMap[1], 1.0f);
    EXPECT_EQ(c.bVariable, 0);
    EXPECT_TRUE(c.TaalType.empty());

    // Persisted properties after the host initialises a new control.
    c.bTimerActive = c.bTimerBroadcast = c.bInitBASS = c.bSlide = c.bTalaTimer = c.bTalaCount = 1;
    c.TimerMillisec = 5;
    c.volume = 7;
    c.bckgrndColour = 0x123456;
    // The fields above were first moved off their defaults, so the checks below pass only if
    // InitNew writes them itself.
    c.InitNew();
    EXPECT_EQ(c.bTimerActive, FALSE);
    EXPECT_EQ(c.bTimerBroadcast, FALSE);
    EXPECT_EQ(c.bInitBASS, FALSE);
    EXPECT_EQ(c.bSlide, FALSE);
    EXPECT_EQ(c.bTalaTimer, FALSE);
    EXPECT_EQ(c.bTalaCount, FALSE);
    EXPECT_EQ(c.TimerMillisec, 1000);
    EXPECT_EQ(c.volume, 256);
    EXPECT_EQ(c.bckgrndColour, 0x00FFFFFFu);
    EXPECT_EQ(c.bPropsExchanged, 1);
    EXPECT_FALSE(c.IsModified());
}

TEST_F(ControlRecordTest, BeatGroupMarksAndSliceOrderAfterConstruction) {
    COrvexCtrl c;
    for (int i = 0; i < COrvexCtrl::kBeatGroupEntries; ++i) {
        // The marks stand at every fourth entry from 0 to 16; all other entries must be 0.
        const bool boundary = i == 0 || i == 4 || i == 8 || i == 12 || i == 16;
        EXPECT_EQ(c.BeatGroupMarks[i], boundary ? 1 : 0) << "entry " << i;
    }
    // The starting order is the identity: entry k names slice k.
    for (int k = 0; k < COrvexCtrl::kMapEntries; ++k)
        ASSERT_EQ(c.SliceOrder[k], k) << "entry " << k;
}

// The loader's start for a host that has no control (the inspector, the page) is what a new
// control holds, so a load there gives what the control's first load gives.
TEST_F(ControlRecordTest, ANewControlHoldsWhatTheLoaderTakesForNothingLoaded) {
    auto c = std::make_unique<COrvexCtrl>();
    EXPECT_TRUE(c->SoundLoadNow() == beatmaps::NothingLoaded());
}

TEST_F(ControlRecordTest, InstanceTableHoldsSixtyFourAndReusesTheLowestFreedEntry) {
    std::vector<std::unique_ptr<COrvexCtrl>> controls;
    // Entry i goes to control i only if the table starts out empty, so no control from elsewhere
    // in the process may still be alive here.
    for (int i = 0; i < COrvexCtrl::kInstanceSlots; ++i) {
        controls.push_back(std::make_unique<COrvexCtrl>());
        ASSERT_EQ(controls.back()->bHasSlot, 1);
        ASSERT_EQ(controls.back()->nSlot, i);
        ASSERT_EQ(COrvexCtrl::LookupInstance(i), controls.back().get());
    }

    // With the table full, construction still succeeds but without an entry. Its nSlot is then 0,
    // the same number the first control really owns, so nSlot means something only while bHasSlot
    // is 1.
    COrvexCtrl sixtyFifth;
    EXPECT_EQ(sixtyFifth.bHasSlot, 0);
    EXPECT_EQ(sixtyFifth.nSlot, 0);
    EXPECT_EQ(COrvexCtrl::LookupInstance(0), controls[0].get());

    // Entries 40 and 17 are now both free, and the next control must take 17.
    controls[40].reset();
    controls[17].reset();
    EXPECT_EQ(COrvexCtrl::LookupInstance(17), nullptr);
    COrvexCtrl next;
    EXPECT_EQ(next.bHasSlot, 1);
    EXPECT_EQ(next.nSlot, 17);
    EXPECT_EQ(COrvexCtrl::LookupInstance(17), &next);

    // Numbers just outside the table on either side give null.
    EXPECT_EQ(COrvexCtrl::LookupInstance(-1), nullptr);
    EXPECT_EQ(COrvexCtrl::LookupInstance(COrvexCtrl::kInstanceSlots), nullptr);
}

TEST_F(ControlRecordTest, DestructionReleasesTheEntry) {
    long slot = -1;
    {
        COrvexCtrl c;
        // The number is copied out because it is needed after the control is gone.
        slot = c.nSlot;
        EXPECT_EQ(COrvexCtrl::LookupInstance(slot), &c);
    }
    EXPECT_EQ(COrvexCtrl::LookupInstance(slot), nullptr);
}

} // namespace
