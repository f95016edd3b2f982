// The slice sequencer: at each slice-end sync the channel jumps to the next step's slice, and
// the next sync is set where that step's time, scaled by the speed factor, is up.

#include "control/OrvexCtrl.h"
#include "playback/Conversions.h"

// Mixing thread (and SetURL once): no allocation, no I/O, no waiting.
void COrvexCtrl::SliceSyncProc(HSYNC, DWORD channel, DWORD, DWORD user) {
    COrvexCtrl* control = LookupInstance(long(user));
    if (control == nullptr)
        return;
    COrvexCtrl& c = *control;

    // Compared as signed, so that with no grid steps the step is always 0.
    const uint16_t current = c.nCurrentStep.load(std::memory_order_relaxed);
    const uint16_t q = int(current) >= int(c.nGridSteps) - 1 ? 0 : uint16_t(current + 1);
    c.nCurrentStep.store(q, std::memory_order_relaxed);
    const uint16_t k = c.PlayedSlice(q);

    const float L = float(c.nSourceBytes);
    const int64_t jump = playback::Truncate<int64_t>(double(c.SliceStarts[k]) * double(L));
    BASS_ChannelRemoveSync(channel, c.hSync.load(std::memory_order_relaxed));

    // The step's end is measured from its slice's start, not from where the channel is.
    const double F = c.SpeedFactor();
    const int next = q + 1 < kMapEntries ? q + 1 : q;
    const double length = double(c.SliceGrid[next]) - double(c.SliceGrid[q]);
    const int64_t end =
        playback::Truncate<int64_t>(F * length * double(c.nLoopBytes) + double(jump));
    // The jump (to 0 should the library refuse it), joined and transposed as the control says.
    const int64_t stepEnd = c.StartStep(channel, q, jump, jump, end, false);
    c.hSync.store(BASS_ChannelSetSync(channel, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(stepEnd),
                                      &COrvexCtrl::SliceSyncProc, user),
                  std::memory_order_relaxed);
}

// Mixing thread and host thread: the property is read and written whole.
float COrvexCtrl::SpeedFactor() {
    float speed = propSpeedCurrent.load(std::memory_order_relaxed);
    if (bSliceOrder && speed > fMaxSpeed) {
        propSpeedCurrent.store(fMaxSpeed, std::memory_order_relaxed);
        speed = fMaxSpeed;
    }
    return PlayingSpeed(speed);
}

// Mixing thread and host thread.
float COrvexCtrl::PlayingSpeed(float speed) const {
    if (!bVariable)
        return 1.0f;
    // NaN and anything below the floor play at the floor.
    return speed >= kMinSpeedFactor ? speed : kMinSpeedFactor;
}

// A step whose slice the source map does not have plays slice 0; no index leaves the table.
uint16_t COrvexCtrl::PlayedSlice(uint16_t step) const {
    const uint16_t k = SliceOrder[step < kMapEntries ? step : 0];
    return k < nSourceSlices && k < kMapEntries ? k : 0;
}
