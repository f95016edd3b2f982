// The slice sequencer: at each slice-end sync the channel jumps to the next step's slice, and
// the next sync is set where that step's time, scaled by the speed factor, is up.

#include "control/OrvexCtrl.h"

#include "beatmaps/SectionSteps.h"
#include "beatmaps/SliceSteps.h"

// Mixing thread (and SetURL once): no allocation, no I/O, no waiting.
void COrvexCtrl::SliceSyncProc(HSYNC, DWORD channel, DWORD, DWORD user) {
    COrvexCtrl* control = LookupInstance(long(user));
    if (control == nullptr)
        return;
    COrvexCtrl& c = *control;
    const beatmaps::SliceTablesView tables = c.Tables();

    const uint16_t q =
        beatmaps::NextStepInSection(tables, c.nCurrentStep.load(std::memory_order_relaxed),
                                    c.nSectionSteps.load(std::memory_order_relaxed));
    c.nCurrentStep.store(q, std::memory_order_relaxed);

    const int64_t jump = beatmaps::SliceStartByte(tables, beatmaps::PlayedSlice(tables, q));
    BASS_ChannelRemoveSync(channel, c.hSync.load(std::memory_order_relaxed));

    // The step's end is measured from its slice's start, not from where the channel is.
    const int64_t end = beatmaps::StepEndByte(tables, q, jump, double(c.SpeedFactor()));
    // The jump (to 0 should the library refuse it), joined and transposed as the control says.
    const int64_t stepEnd = c.StartStep(channel, q, jump, jump, end, false);
    c.hSync.store(BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(stepEnd),
                                      &COrvexCtrl::SliceSyncProc, user),
                  std::memory_order_relaxed);
}

// Mixing thread and host thread: the property is read and written whole.
float COrvexCtrl::SpeedFactor() {
    const beatmaps::SliceTablesView tables = Tables();
    float speed = propSpeedCurrent.load(std::memory_order_relaxed);
    if (beatmaps::AboveCap(tables, speed)) {
        propSpeedCurrent.store(fMaxSpeed, std::memory_order_relaxed);
        speed = fMaxSpeed;
    }
    return beatmaps::PlayingSpeed(tables, speed);
}
