#pragma once

// The practice window's parts at any size: the cycle across the top, as wide as the window and
// as tall as the cycle's own proportions make it (so that a taller window never narrows the
// cycle to make room for its count), and the status area under it with what is left; and the
// status lines fitted into that area, in the largest face that fits both ways.

#include "platform/gfx/Rect.h"

#include <string>
#include <vector>

namespace host {

struct WindowLayout {
    gfx::Rect cycle;
    gfx::Rect written; // the cycle written out, under the strip (empty when there is none)
    gfx::Rect status;
};

// For a window of `width` x `height` whose cycle was asked for at `cycleWidth` x `cycleHeight`,
// with `writtenHeight` for the written cycle under it where the status area's least leaves
// room for it whole.
WindowLayout LayOutWindow(int width, int height, int cycleWidth, int cycleHeight,
                          int writtenHeight = 0);

struct FittedText {
    std::vector<std::string> lines; // as given, or split at their gaps
    int fontHeight = 0;
    int lineHeight = 0;
};

// The status lines in an area of `width` x `height`, margins kept: whole, or split at their
// gaps where that lets them be read larger.
FittedText FitStatusText(const std::vector<std::string>& lines, int width, int height);

// The area that holds `lines` whole in a face `fontHeight` high: a window sized to its content.
gfx::Size TextAreaSize(const std::vector<std::string>& lines, int fontHeight);

// Margin around the status text, on every side, and its face.
inline constexpr int kStatusMargin = 8;
inline constexpr char kStatusFace[] = "Arial";

} // namespace host
