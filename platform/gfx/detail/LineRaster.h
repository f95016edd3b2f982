#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Rect.h"

namespace gfx::detail {

// Draws the line from `from` to `to` with a pen `width` pixels wide, clipped to the bitmap, with
// the pixels and end-point rule that Pen documents. Work is bounded by the bitmap's size, whatever
// the coordinates.
void RasterizeLine(Bitmap& bitmap, Point from, Point to, int width, Color color);

} // namespace gfx::detail
