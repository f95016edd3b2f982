#pragma once

// Tempo as a musician counts it, in matras a minute: the recording's own, the speed factor that
// plays it at another, and tap tempo.

#include <optional>
#include <string>
#include <vector>

class IOrvexHostView;

namespace host {

// The recording's own tempo: the beats of one pass over the pass's length; 0 when unknown.
double RecordedBpm(const IOrvexHostView& control);

// The speed factor that plays a recording of `recordedBpm` at `bpm`; empty when it is unknown
// or lies outside the factors 0.25 to 4.
std::optional<float> SpeedOfBpm(double recordedBpm, double bpm);

// "90.0".
std::string BpmText(double bpm);

// Taps in, a tempo out: four taps or more, each within two seconds of the one before, give the
// tempo of their mean interval; a longer pause starts counting again.
class TapTempo {
public:
    static constexpr int kTapsNeeded = 4;

    // A tap at `seconds` (any clock that only moves on); the tempo once enough taps are in.
    std::optional<double> Tap(double seconds);

private:
    std::vector<double> taps_;
};

} // namespace host
