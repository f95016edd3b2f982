#pragma once

#include "platform/gfx/Bitmap.h"

#include <string>
#include <vector>

namespace gfxtest {

// The bitmap as rows of '#' (pixel == ink) and '.' (anything else), so that a failing pixel test
// shows the whole picture.
inline std::string Picture(const gfx::Bitmap& bitmap, gfx::Color ink) {
    std::string text;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            text += bitmap.Pixel(x, y) == ink ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

inline std::string Rows(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += row + '\n';
    }
    return text;
}

inline void Fill(gfx::Bitmap& bitmap, gfx::Color color) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            bitmap.Row(y)[x] = color;
        }
    }
}

} // namespace gfxtest
