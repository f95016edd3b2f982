// The beat adjustment file: snap the timing grid to equal divisions, or move chosen steps to
// given places.

#include "beatmaps/AdjustmentFile.h"

#include <cmath>

namespace beatmaps {

namespace {

constexpr uint8_t kAdjustModeByte = '0';
constexpr double kTenth = double(0.1f); // decimals are scaled through the float 0.1

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// The low 16 bits of the integer value of d (truncated toward zero), for any double; the
// remainder is exact, so this is what a wide integer conversion would give.
uint16_t Low16(double d) {
    if (!std::isfinite(d))
        return 0;
    double r = std::fmod(std::trunc(d), 65536.0);
    if (r < 0)
        r += 65536.0;
    return uint16_t(r);
}

} // namespace

AdjustmentReading ReadAdjustment(std::span<const uint8_t> bytes) {
    AdjustmentReading reading;
    reading.status = ReadStatus::Read;
    if (bytes.empty())
        return reading;

    const bool adjustMode = bytes[0] == kAdjustModeByte;
    const size_t n = bytes.size();
    int64_t b = -1;
    // Byte 0 is only the mode, even when a digit follows it directly.
    size_t at = 1;
    while (at < n) {
        double D = 0.0;
        uint64_t k = 0;
        bool digits = false;
        bool point = false;
        while (at < n && (IsDigit(bytes[at]) || bytes[at] == '.')) {
            if (bytes[at] == '.') {
                point = true;
            } else {
                D = D * 10.0 + double(bytes[at] - '0');
                digits = true;
                if (point)
                    ++k;
            }
            ++at;
        }
        // The byte that ends a run (or any other byte) separates.
        ++at;
        if (!digits)
            continue;

        if (b == -1) {
            if (adjustMode)
                reading.nAdjustScale = Low16(D);
            else
                reading.nSnapDivisions = Low16(D);
        } else if (!adjustMode) {
            reading.fSnapThreshold = float(D); // the digits alone: the point is not read here
        } else if (b / 2 < kMapEntries) {
            const size_t pair = size_t(b / 2);
            if (b % 2 == 0) {
                reading.AdjustIndex[pair] = Low16(D);
                reading.nAdjustLast = uint16_t(pair);
            } else {
                reading.AdjustValue[pair] = float(D * std::pow(kTenth, double(k)));
                reading.valueGiven.set(pair);
            }
        }
        ++b;
    }
    return reading;
}

} // namespace beatmaps
