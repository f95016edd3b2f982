/*
 * Turns beats and pass length into a tempo, a wanted tempo into a speed factor, and taps into a
 * tempo. A factor stretches time, so a smaller one plays faster.
 */
#include "hosts/orvex-host/TempoBpm.h"

#include "control/interface/OrvexHostView.h"
#include "platform/audio/bass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 4.0f;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kMaxTapGapSeconds = 2.0;
// Only the latest taps count, so that a tempo tapped slower or faster is soon followed.
constexpr size_t kTapsKept = 8;
} // namespace

double RecordedBpm(const IOrvexHostView& control) {
    const DWORD channel = control.SoundChannel();
    if (channel == 0)
        return 0.0;
    const double passSeconds = BASS_ChannelBytes2Seconds(
        channel, QWORD(std::max<int64_t>(control.Tables().nLoopBytes, 0)));
    // Two cycles of 16 beats in a pass of 16 seconds give 32 * 60 / 16 = 120.
    const double beats =
        double(control.CycleBeats()) * double(std::max<short>(control.CyclesPerPass(), 1));
    return passSeconds > 0.0 && beats > 0.0 ? beats * kSecondsPerMinute / passSeconds : 0.0;
}

std::optional<float> SpeedOfBpm(double recordedBpm, double bpm) {
    // The negated comparisons also reject NaN. A recording at 120 played at 150 needs 0.8.
    if (!(recordedBpm > 0.0) || !(bpm > 0.0) || !std::isfinite(bpm))
        return std::nullopt;
    const auto speed = float(recordedBpm / bpm);
    if (!(speed >= kMinSpeed && speed <= kMaxSpeed))
        return std::nullopt;
    return speed;
}

std::string BpmText(double bpm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bpm);
    return text;
}

std::optional<double> TapTempo::Tap(double seconds) {
    // A tap not later than the last also restarts the count, so the interval below is above zero.
    if (!taps_.empty() && !(seconds - taps_.back() <= kMaxTapGapSeconds && seconds > taps_.back()))
        taps_.clear();
    taps_.push_back(seconds);
    if (taps_.size() > kTapsKept)
        taps_.erase(taps_.begin());
    if (taps_.size() < size_t(kTapsNeeded))
        return std::nullopt;
    // Taps at 0, 0.5, 1 and 1.5 seconds span three gaps of 0.5, giving 120.
    const double interval = (taps_.back() - taps_.front()) / double(taps_.size() - 1);
    return kSecondsPerMinute / interval;
}

} // namespace host
