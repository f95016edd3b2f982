/*
 * Turns the text of a ramp option into a checked step, interval and ceiling, works out the tempo
 * of a cycle from these and the starting tempo alone, and prints speed factors.
 */
#include "hosts/orvex-host/TempoRamp.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

std::optional<double> Decimal(const std::string& text) {
    // strtod would leave `end` on the terminator of an empty text, which would then pass as 0.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

double TempoRamp::TempoOfCycle(int n, double startTempo) const {
    // A start already above the limit is kept; the minimum below would slow it down.
    if (startTempo >= limit)
        return startTempo;
    // Whole division holds the tempo between rises: 5/4:150 from 80 % stays at 80 through cycle 3,
    // gives 85 at cycle 4 and stops at 150 from cycle 56.
    const int rises = n / cycles;
    return std::min(startTempo + percent * rises, limit);
}

std::optional<TempoRamp> ParseTempoRamp(const std::string& text, std::string& error) {
    error = "--ramp takes PERCENT/CYCLES[:LIMIT], e.g. 5/4:150 (5 points every 4 cycles, up to "
            "150 %)";
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const size_t colon = text.find(':', slash);
    const auto percent = Decimal(text.substr(0, slash));
    const auto cycles = Decimal(
        text.substr(slash + 1, colon == std::string::npos ? std::string::npos : colon - slash - 1));
    const auto limit =
        colon == std::string::npos ? std::optional(kFastestTempo) : Decimal(text.substr(colon + 1));
    if (!percent || !cycles || !limit)
        return std::nullopt;
    if (!(*percent > 0.0 && *percent <= 100.0) || *cycles < 1 || *cycles > 10000 ||
        *cycles != std::floor(*cycles) || !(*limit > 0.0 && *limit <= kFastestTempo)) {
        error = "--ramp: PERCENT from 0 to 100, CYCLES a whole number from 1, LIMIT up to 400 %";
        return std::nullopt;
    }
    error.clear();
    return TempoRamp{*percent, int(*cycles), *limit};
}

std::string SpeedText(double speed) {
    char two[32];
    std::snprintf(two, sizeof two, "%.2f", speed);
    // 0.95f passes despite its rounding; 1.125 would be off by 0.005 and gets a third decimal.
    if (std::abs(std::strtod(two, nullptr) - speed) < 5e-5)
        return two;
    char three[32];
    std::snprintf(three, sizeof three, "%.3f", speed);
    return three;
}

} // namespace host
