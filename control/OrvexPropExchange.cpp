// The persisted property set.

#include "control/OrvexCtrl.h"

namespace {
constexpr uint32_t kCurrentVersion = framework::MakeVersion(1, 0);
} // namespace

void COrvexCtrl::DoPropExchange(framework::PropExchange& px) {
    uint32_t version = kCurrentVersion;
    px.ExchangeVersion(version, kCurrentVersion);
    ControlBase::DoPropExchange(px);

    framework::PX_Bool(px, "bTimerActive", bTimerActive, FALSE);
    framework::PX_Bool(px, "bTimerBroadcast", bTimerBroadcast, FALSE);
    framework::PX_Bool(px, "bInitBASS", bInitBASS, FALSE);
    framework::PX_Bool(px, "bSlide", bSlide, FALSE);
    framework::PX_Bool(px, "bTalaTimer", bTalaTimer, FALSE);
    framework::PX_Bool(px, "bTalaCount", bTalaCount, FALSE);
    framework::PX_Short(px, "volume", volume, 256);
    framework::PX_Long(px, "TimerMillisec", TimerMillisec, 1000);
    framework::PX_Color(px, "bckgrndColour", bckgrndColour, 0x00FFFFFF);
    // After every earlier entry, so that a set saved before them loads as it did; and saved
    // only while away from its default, so that a control at its defaults saves the set it
    // saved before they existed (loading gives a missing entry its default).
    const bool saving = px.GetMode() == framework::PropExchange::Mode::Save;
    short fadeMs = nJoinFadeMs.load();
    if (!saving || fadeMs != 0)
        framework::PX_Short(px, "nJoinFadeMs", fadeMs, 0);
    nJoinFadeMs.store(fadeMs);
    short sliceEnd = nSliceEnd.load();
    if (!saving || sliceEnd != kSliceEndRunOn)
        framework::PX_Short(px, "nSliceEnd", sliceEnd, kSliceEndRunOn);
    nSliceEnd.store(sliceEnd);
    LONG cents = nTransposeCents.load();
    if (!saving || cents != 0)
        framework::PX_Long(px, "nTransposeCents", cents, 0);
    nTransposeCents.store(cents);

    // The audio library is started at most once per control by this path, whatever later
    // loads or resets do to bInitBASS.
    if (!bPropsExchanged) {
        bPropsExchanged = 1;
        if (bInitBASS)
            initBass();
    }
}
