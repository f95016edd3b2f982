// The event timer (the host's Timer event) and the repaint timer (the animated display).

#include "control/OrvexCtrl.h"

// OnTimer takes the ticks of three timers and tells them apart by id: the beat check, the repaint,
// and the event timer for whatever is left. The last two end themselves, as a tick that finds its
// flag clear kills the timer.
void COrvexCtrl::StartEventTimer() {
    SetTimer(kEventTimerId, uint32_t(TimerMillisec));
}

void COrvexCtrl::StopEventTimer() {
    KillTimer(kEventTimerId);
}

void COrvexCtrl::StartRepaintTimer() {
    nRepaintTimer = SetTimer(kRepaintTimerId, kRepaintPeriodMs);
}

void COrvexCtrl::StopRepaintTimer() {
    KillTimer(nRepaintTimer);
    nRepaintTimer = 0;
}

void COrvexCtrl::OnTimer(uint32_t nIDEvent) {
    if (nIDEvent == kBeatTimerId) {
        CheckHeardBeat();
        return;
    }
    if (nIDEvent == nRepaintTimer) {
        if (bTalaTimer)
            InvalidateControl();
        else
            StopRepaintTimer();
        return;
    }
    if (bTimerActive)
        FireEvent(kDispidTimerEvent);
    else
        StopEventTimer();
    ControlBase::OnTimer(nIDEvent);
}

void COrvexCtrl::OnbTalaTimerChanged() {
    // Clearing the flag kills no timer here; the next repaint tick does.
    if (bTalaTimer && IsPlaying())
        StartRepaintTimer();
    StartFraction = 0.0f;
    InvalidateControl();
    SetModifiedFlag();
}
