// The host's methods over the control's one channel. Without a channel each does nothing and
// each query returns 0.

#include "beatmaps/Truncate.h"
#include "control/OrvexCtrl.h"

namespace {
constexpr int kKeep = -1;
constexpr int kKeepPan = -101;
constexpr int kSlideToStop = -2;
constexpr DWORD kFadeMs = 500;
constexpr double kTimeUnitsPerSecond = 600.0;
constexpr float kSecondsPerTimeUnit = 0.0016666667f;
} // namespace

void COrvexCtrl::Play() {
    if (m_channel == 0)
        return;
    if (bTalaTimer && nRepaintTimer == 0)
        StartRepaintTimer();
    if (bSlide && BASS_ChannelIsActive(m_channel) != BASS_ACTIVE_PLAYING) {
        BASS_ChannelSetAttributes(m_channel, kKeep, 0, kKeepPan);
        BASS_ChannelSlideAttributes(m_channel, kKeep, volume, kKeepPan, kFadeMs);
    }
    BASS_ChannelPlay(m_channel, FALSE);
    StartBeats();
}

void COrvexCtrl::Stop() {
    if (m_channel == 0)
        return;
    if (bSlide && BASS_ChannelIsActive(m_channel) == BASS_ACTIVE_PLAYING)
        BASS_ChannelSlideAttributes(m_channel, kKeep, kSlideToStop, kKeepPan, kFadeMs);
    else
        BASS_ChannelPause(m_channel);
    if (HasWindow())
        InvalidateControl();
    if (nRepaintTimer != 0)
        StopRepaintTimer();
    StopBeats();
}

void COrvexCtrl::SetVolume(short vol) {
    volume = vol;
    if (m_channel != 0)
        BASS_ChannelSetAttributes(m_channel, kKeep, vol, kKeepPan);
}

short COrvexCtrl::GetVolume() {
    return volume;
}

void COrvexCtrl::SetRate(float rate) {
    if (m_channel == 0)
        return;
    const int64_t hz = beatmaps::Truncate<int64_t>(double(LoadedChannelInfo.freq) * double(rate));
    // ChannelInfo holds what was asked for, whatever the library makes of it.
    ChannelInfo.freq = DWORD(hz);
    nBaseRate.store(DWORD(hz));
    BASS_ChannelSetAttributes(m_channel, TransposedRate(hz), kKeep, kKeepPan);
    Play();
}

float COrvexCtrl::GetRate() {
    if (m_channel == 0)
        return 0.0f;
    return float(double(ChannelInfo.freq) / double(LoadedChannelInfo.freq));
}

void COrvexCtrl::SetIsLooping(VARIANT_BOOL bLooping) {
    if (m_channel == 0)
        return;
    if (bLooping)
        ChannelInfo.flags |= BASS_SAMPLE_LOOP;
    else
        ChannelInfo.flags &= ~DWORD(BASS_SAMPLE_LOOP);
    BASS_ChannelSetFlags(m_channel, ChannelInfo.flags);
}

VARIANT_BOOL COrvexCtrl::GetIsLooping() {
    if (m_channel == 0 || (ChannelInfo.flags & BASS_SAMPLE_LOOP) == 0)
        return framework::kVariantFalse;
    return framework::kVariantTrue;
}

LONG COrvexCtrl::GetTime() {
    if (m_channel == 0)
        return 0;
    const float seconds = BASS_ChannelBytes2Seconds(m_channel, BASS_ChannelGetPosition(m_channel));
    return beatmaps::Truncate<LONG>(double(seconds) * kTimeUnitsPerSecond);
}

void COrvexCtrl::SetTime(LONG time) {
    if (m_channel == 0)
        return;
    // The step and its sync stay as they are: the sequencer takes over at the next sync.
    const float seconds = float(time) * kSecondsPerTimeUnit;
    BASS_ChannelSetPosition(m_channel, BASS_ChannelSeconds2Bytes(m_channel, seconds));
}

LONG COrvexCtrl::GetEndTime() {
    if (m_channel == 0)
        return 0;
    const float seconds = BASS_ChannelBytes2Seconds(m_channel, QWORD(nLoopBytes));
    return beatmaps::Truncate<LONG>(double(seconds) * kTimeUnitsPerSecond);
}

std::string COrvexCtrl::GetURL() {
    return strURL;
}
