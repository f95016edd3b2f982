// The record's side of the slice sequencer (playback/SliceSequencer.h): the sync callback finds
// its control.

#include "control/OrvexCtrl.h"

// Mixing thread (and SetURL once): no allocation, no I/O, no waiting.
void COrvexCtrl::SliceSyncProc(HSYNC, DWORD channel, DWORD, DWORD user) {
    if (COrvexCtrl* control = LookupInstance(long(user)))
        control->Advance(channel, &COrvexCtrl::SliceSyncProc, user);
}
