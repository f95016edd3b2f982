#pragma once

// Figures the painter, the click handler and sound loading share, so that a start point is
// drawn, clicked and loaded by the same rules.

namespace display {

// Up to this height the lines are 1 pixel wide and there is no count area.
constexpr int kThinMaxHeight = 24;
// The beat number's font is this many times the height; the count area's width follows it.
constexpr double kFontHeightPerPixel = 1.25;
// A start fraction at or below this counts as no start point (compared as a 32-bit float).
constexpr float kMinStartFraction = 0.1f;

} // namespace display
