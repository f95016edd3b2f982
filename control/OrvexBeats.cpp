// The Beat event: which beat of the cycle is heard, checked on the host's thread. The check
// reads the heard position as the display does (so a real device's latency is allowed for),
// and wakes often only near the next beat, so that a beat is told the millisecond it is heard.

#include "control/OrvexCtrl.h"

#include "beatmaps/CyclePosition.h"

#include <algorithm>

namespace {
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
    if (nLoopCount <= 0 || !IsPlaying()) {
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

    const beatmaps::HeardBeat heard = beatmaps::BeatHeard(HeardPassPosition(BeatCursor), passBeats,
                                                          nLoopCount, beatMs, frameBeats);
    const short matra = heard.matra;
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

    SetShortTimer(kBeatTimerId, uint32_t(heard.sleepMs));
}
