#pragma once

// Truncation toward zero of a double into an integer type, saturating where the value lies
// outside the type (a cast would be undefined there) and giving 0 for NaN. Sequencer, loading
// and painter all turn positions into bytes and columns this way.

#include <cmath>
#include <cstdint>
#include <limits>

namespace beatmaps {

template <class T> T Truncate(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (value >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(value);
}

} // namespace beatmaps
