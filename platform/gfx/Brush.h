#pragma once

#include "platform/gfx/Color.h"

namespace gfx {

// A solid brush: fills with one colour.
class Brush {
public:
    constexpr explicit Brush(Color color) : color_(color) {}

    constexpr Color GetColor() const { return color_; }

    // What a fresh surface has selected: white.
    static const Brush& Default() {
        static constexpr Brush white(Rgb(255, 255, 255));
        return white;
    }

private:
    Color color_;
};

} // namespace gfx
