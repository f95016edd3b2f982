// The record's side of the slice sequencer (playback/SliceSequencer.h): the sync callback finds
// its control, and the heard step and a new stream's steps are the sequencer's over this
// control's stream.

#include "control/OrvexCtrl.h"

// Mixing thread (and SetURL once): no allocation, no I/O, no waiting.
void COrvexCtrl::SliceSyncProc(HSYNC, DWORD channel, DWORD, DWORD user) {
    if (COrvexCtrl* control = LookupInstance(long(user)))
        control->Advance(channel, &COrvexCtrl::SliceSyncProc, user);
}

void COrvexCtrl::BeginSteps() {
    BeginStream(m_channel);
}

std::optional<COrvexCtrl::HeardStep> COrvexCtrl::HeardRetimedStep(double factor) {
    return HeardStepOf(m_channel, ChannelInfo, factor);
}
