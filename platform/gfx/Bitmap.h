/*
 * Stores pixels row by row in one block, black at first, and hands out row pointers for direct
 * drawing. Row and Pixel do not check coordinates, so the caller must clip or ask Contains first.
 */
#pragma once

#include "platform/gfx/Color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

// A 32-bit bitmap whose pixels persist until they are drawn over.
class Bitmap {
public:
    Bitmap(int width, int height)
        : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
          pixels_(size_t(width_) * size_t(height_), Color(0)) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    Color* Row(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
    const Color* Row(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }
    Color Pixel(int x, int y) const { return Row(y)[x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

private:
    // Both sizes stay declared before pixels_, whose initialiser reads them.
    int width_;
    int height_;
    std::vector<Color> pixels_;
};

} // namespace gfx
