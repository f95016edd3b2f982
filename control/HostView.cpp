// The host view over the record: what a host reads of the loaded sound, the step heard and the
// marker, and the start point it may set.

#include "control/OrvexCtrl.h"

uint32_t COrvexCtrl::SoundChannel() const {
    return m_channel;
}

uint32_t COrvexCtrl::LoadedRate() const {
    return LoadedChannelInfo.freq;
}

short COrvexCtrl::CycleBeats() const {
    return nLoopCount;
}

short COrvexCtrl::CyclesPerPass() const {
    return nLoops;
}

std::vector<std::string> COrvexCtrl::FilesRead() const {
    std::vector<std::string> files{strURL, m_altSoundFilename};
    const std::string base = CompanionBase();
    if (!base.empty())
        for (const char* ending : {"wav", "mp3", "xpp", "mid", "xp2", "xp3", "xpa"})
            files.push_back(base + ending);
    const CompanionReport& report = companionReport;
    for (const auto* companion : {&report.xpp, &report.mid, &report.xp2, &report.xp3, &report.xpa})
        files.push_back(companion->path);
    return files;
}

uint16_t COrvexCtrl::SoundingStep() const {
    return nCurrentStep.load(std::memory_order_relaxed);
}

double COrvexCtrl::ShownPassPosition() {
    // A copy of the display's cursor: reading the position moves no marker.
    beatmaps::OrderCursor cursor{DisplayOrderPos, LastDrawnPos};
    return HeardPassPosition(cursor);
}

float COrvexCtrl::StartPoint() const {
    return StartFraction;
}

void COrvexCtrl::SetStartPoint(float fraction) {
    StartFraction = fraction;
}
