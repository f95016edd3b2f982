// The Beat event: which beat of the cycle is heard, checked on the host's thread. The check
// reads the heard position as the display does (so a real device's latency is allowed for),
// and wakes often only near the next beat, so that a beat is told the millisecond it is heard.

#include "control/OrvexCtrl.h"

#include "beatmaps/CyclePosition.h"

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
    const beatmaps::BeatPace pace = beatmaps::PaceOfBeats(
        PassSeconds(), double(SpeedFactor()), nLoopCount, nLoops, LoadedChannelInfo.freq);
    const beatmaps::HeardBeat heard = beatmaps::BeatHeard(
        HeardPassPosition(BeatCursor), pace.passBeats, nLoopCount, pace.beatMs, pace.frameBeats);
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
