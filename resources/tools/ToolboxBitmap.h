#pragma once

// The control's toolbox picture, 16 x 15 pixels in 4 bits a pixel: a small cycle strip with
// four beat groups and the red play marker, on the toolbox's grey. Returned as a device-
// independent bitmap (info header, 16-colour palette, rows bottom-up), as a bitmap resource
// holds it.

#include <cstdint>
#include <vector>

namespace resources {

inline constexpr int kToolboxWidth = 16;
inline constexpr int kToolboxHeight = 15;

std::vector<uint8_t> DrawToolboxBitmap();

} // namespace resources
