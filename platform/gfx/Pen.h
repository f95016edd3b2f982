#pragma once

#include "platform/gfx/Color.h"

namespace gfx {

enum class PenStyle { Solid };

// A pen draws lines `Width()` pixels wide; a width below 1 draws as 1.
//
// A line is the row of pixels nearest to the ideal line between its two points, one pixel per step
// along its longer axis; at a tie (exactly half-way) the pixel farther from the start point wins. A
// pen of width 1 draws that row without the end point, so that lines drawn one after another meet
// without drawing the shared point twice. A wider pen draws both points and widens the row across
// its longer axis, centred on it: for width 2 the second pixel falls on the lower-coordinate side,
// so a vertical (or steep) line at x covers columns x - 1 and x, and a horizontal (or flat) line at
// y covers rows y - 1 and y. In general, width w covers offsets
// -(w / 2) .. w - 1 - w / 2 across the line.
class Pen {
public:
    constexpr Pen(PenStyle style, int width, Color color)
        : style_(style), width_(width < 1 ? 1 : width), color_(color) {}

    constexpr PenStyle Style() const { return style_; }
    constexpr int Width() const { return width_; }
    constexpr Color GetColor() const { return color_; }

    // What a fresh surface has selected: solid black, 1 pixel.
    static const Pen& Default() {
        static constexpr Pen black(PenStyle::Solid, 1, Rgb(0, 0, 0));
        return black;
    }

private:
    PenStyle style_;
    int width_;
    Color color_;
};

} // namespace gfx
