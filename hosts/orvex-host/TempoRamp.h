#pragma once

// Riyaz: the tempo rises by a step every few cycles, at sam, up to a limit. Tempo is in percent
// of the recording's own tempo, 100 / speed factor: a factor of 1.25 plays at 80 %.

#include <optional>
#include <string>

namespace host {

struct TempoRamp {
    double percent = 0.0; // points of the recording's tempo added at each rise
    int cycles = 1;       // cycles between rises
    double limit = 0.0;   // highest tempo in percent

    // The tempo of cycle n (0 = the cycle playing first) when the first plays at `startTempo`.
    double TempoOfCycle(int n, double startTempo) const;
};

// The fastest tempo the host plays, in percent (a speed factor of 0.25).
constexpr double kFastestTempo = 400.0;

// "PERCENT/CYCLES[:LIMIT]", e.g. "5/4:150"; without LIMIT the ramp stops at kFastestTempo.
// Empty, with `error` set, for anything else.
std::optional<TempoRamp> ParseTempoRamp(const std::string& text, std::string& error);

// A speed factor as the host prints it: two decimals, or three when two would round it.
std::string SpeedText(double speed);

inline double TempoOfSpeed(double speed) {
    return 100.0 / speed;
}
inline float SpeedOfTempo(double tempo) {
    return float(100.0 / tempo);
}

} // namespace host
