// The control's expansion of a missing WAV from its MP3, with the lengths it refreshes.

#include "control/OrvexCtrl.h"
#include "expand/SoundExpansion.h"

namespace {
constexpr double kLengthUnitsPerSecond = 300.0;
} // namespace

LONG COrvexCtrl::ExpandSoundFile(const std::string& source, const std::string& destination) {
    if (BASS_GetVersion() != BASS_VERSION) {
        MessageBox("BASS version 2.1 was not loaded\n");
        return expand::kExpanded;
    }
    expand::ExpansionStyle style;
    style.report = [this](const std::string& text) { MessageBox(text); };
    style.cannotSave = "Can't save the file";
    style.gain = &propSpeed;
    style.handOverToLoad = true; // SetURL loads the WAV next
    style.opened = [this](HSTREAM stream, QWORD length) {
        const double seconds = SampleLength * (1.0 / kLengthUnitsPerSecond);
        nLoopBytes = int64_t(BASS_ChannelSeconds2Bytes(stream, float(seconds)));
        SampleLengthCalc =
            double(BASS_ChannelBytes2Seconds(stream, length)) * kLengthUnitsPerSecond;
    };
    return expand::ExpandToWav(source, destination, style);
}
