// Starting and stopping the audio device.

#include "control/OrvexCtrl.h"

namespace {
constexpr int kOutputDevice = 1;
constexpr DWORD kOutputRate = 44100;
constexpr DWORD kFullVolume = 256;
} // namespace

VARIANT_BOOL COrvexCtrl::initBass() {
    if (!BASS_Init(kOutputDevice, kOutputRate, 0, nullptr, nullptr))
        return framework::kVariantFalse;
    BASS_SetConfig(BASS_CONFIG_MAXVOL, kFullVolume);
    return framework::kVariantTrue;
}

// The library's state is process-wide: this ends the sound of every control. m_channel keeps
// its value; the library refuses the stale handle from then on.
void COrvexCtrl::freeBass() {
    BASS_Free();
}
