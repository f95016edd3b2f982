// The host's methods over the control's one channel: the transport is the sound stream's
// (playback/SoundStream.h); the record adds its repaint timer and its beat check.

#include "control/OrvexCtrl.h"

void COrvexCtrl::Play() {
    if (m_channel == 0)
        return;
    if (bTalaTimer && nRepaintTimer == 0)
        StartRepaintTimer();
    PlayStream(bSlide != 0, volume);
    StartBeats();
}

void COrvexCtrl::Stop() {
    if (m_channel == 0)
        return;
    StopStream(bSlide != 0);
    if (HasWindow())
        InvalidateControl();
    if (nRepaintTimer != 0)
        StopRepaintTimer();
    StopBeats();
}

void COrvexCtrl::SetVolume(short vol) {
    volume = vol;
    SetStreamVolume(vol);
}

short COrvexCtrl::GetVolume() {
    return volume;
}

void COrvexCtrl::SetRate(float rate) {
    if (m_channel == 0)
        return;
    SetStreamRate(rate);
    Play();
}

float COrvexCtrl::GetRate() {
    return StreamRate();
}

void COrvexCtrl::SetIsLooping(VARIANT_BOOL bLooping) {
    SetStreamLooping(bLooping != 0);
}

VARIANT_BOOL COrvexCtrl::GetIsLooping() {
    return StreamLooping() ? framework::kVariantTrue : framework::kVariantFalse;
}

LONG COrvexCtrl::GetTime() {
    return StreamTime();
}

void COrvexCtrl::SetTime(LONG time) {
    SetStreamTime(time);
}

LONG COrvexCtrl::GetEndTime() {
    return StreamEndTime();
}

std::string COrvexCtrl::GetURL() {
    return strURL;
}
