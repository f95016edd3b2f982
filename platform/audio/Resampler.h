#pragma once

namespace audio::detail {

// Mixing thread: no allocation, no I/O, no waiting.
// Four-point cubic Hermite (Catmull-Rom) between y1 and y2 at t in [0, 1); exactly y1 at t = 0.
inline float CubicAt(float y0, float y1, float y2, float y3, float t) {
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

} // namespace audio::detail
