// The Beat event: which beat of the cycle is heard, checked on the host's thread. The check
// reads the heard position as the display does (so a real device's latency is allowed for),
// and wakes often only near the next beat, so that a beat is told the millisecond it is heard.

#include "control/OrvexCtrl.h"

#include <algorithm>
#include <cmath>

namespace {

// The mixer reaches a jump at the next frame after a stretch that ends just before it: a
// position less than a frame short of a beat's start is at that start. Just under one frame,
// so that a position a whole frame before it is not.
constexpr double kFrameTolerance = 0.99;
// The check sleeps for half of what is left of a beat, at most this long (so that a faster
// speed factor is soon noticed), and polls every millisecond in the last few.
constexpr double kMaxBeatSleepMs = 40.0;
constexpr double kPollingMs = 4.0;
constexpr double kMsPerSecond = 1000.0;

} // namespace

void COrvexCtrl::StartBeats() {
    // Nobody listens: nothing to tell, and no reason to wake the host.
    if (!HasEventSinks())
        return;
    if (!bBeatsRunning) {
        nHeardMatra = 0;
        nHeardCycle = 0;
        BeatCursor = {};
        bBeatsRunning = TRUE;
    }
    CheckHeardBeat();
}

void COrvexCtrl::StopBeats() {
    KillTimer(kBeatTimerId);
    bBeatsRunning = FALSE;
}

void COrvexCtrl::CheckHeardBeat() {
    if (!bBeatsRunning)
        return;
    if (nLoopCount <= 0 || BASS_ChannelIsActive(m_channel) != BASS_ACTIVE_PLAYING) {
        StopBeats();
        return;
    }
    const int64_t passBeats = int64_t(nLoopCount) * std::max<int64_t>(nLoops, 1);
    const double passSeconds =
        double(BASS_ChannelBytes2Seconds(m_channel, QWORD(std::max<int64_t>(nLoopBytes, 0))));
    const double beatMs = passSeconds * kMsPerSecond * double(SpeedFactor()) / double(passBeats);
    const double frameBeats = beatMs > 0.0 && LoadedChannelInfo.freq > 0
                                  ? kMsPerSecond / (beatMs * double(LoadedChannelInfo.freq))
                                  : 0.0;

    double beats = HeardPassPosition(BeatCursor) * double(passBeats);
    if (!std::isfinite(beats) || beats < 0.0)
        beats = 0.0;
    int64_t whole = int64_t(std::floor(beats + kFrameTolerance * frameBeats));
    // The pass's end is not its next sam: that is heard when the sequencer is back at the start
    // (a last step may play on into silence past the end of the sound before it is).
    whole = std::min(whole, passBeats - 1);
    const short matra = short(whole % nLoopCount + 1);
    if (matra != nHeardMatra) {
        if (nHeardMatra != 0 && matra < nHeardMatra)
            ++nHeardCycle;
        nHeardMatra = matra;
        using framework::Variant;
        FireEvent(kDispidBeatEvent,
                  {Variant::Short(matra), Variant::Long(nHeardCycle), Variant::Bool(matra == 1)});
        // A host may stop or unload from its handler.
        if (!bBeatsRunning)
            return;
    }

    const double leftMs = (double(whole) + 1.0 - beats) * beatMs;
    double sleepMs = 1.0;
    if (std::isfinite(leftMs) && leftMs > kPollingMs)
        sleepMs = std::min(leftMs / 2.0, kMaxBeatSleepMs);
    SetShortTimer(kBeatTimerId, uint32_t(sleepMs));
}
