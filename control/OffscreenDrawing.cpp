// Every paint goes through one off-screen bitmap, copied to the window in one block: the marker
// never flickers, and a frame that the painter skips shows the previous image again.

#include "control/OrvexCtrl.h"
#include "platform/gfx/Surface.h"

void COrvexCtrl::OnDraw(gfx::Surface& target, const gfx::Rect& bounds, const gfx::Rect& invalid) {
    gfx::Surface memory = gfx::Surface::CreateCompatible(target);
    const int width = bounds.Width();
    const int height = bounds.Height();

    // Made anew when the bounds change size, so that a resized window is filled by the cycle.
    const int bitmapWidth = width > 0 ? width : 0;
    const int bitmapHeight = height > 0 ? height : 0;
    if (!OffscreenBitmap || OffscreenBitmap->Width() != bitmapWidth ||
        OffscreenBitmap->Height() != bitmapHeight) {
        OffscreenBitmap = std::make_unique<gfx::Bitmap>(
            gfx::CreateCompatibleBitmap(target, bitmapWidth, bitmapHeight));
        // A new bitmap has no previous frame to show again.
        bBitmapBlank = true;
    }

    gfx::Bitmap* previous = memory.SelectBitmap(OffscreenBitmap.get());
    DrawCycle(memory, bounds, invalid);
    // Also when nothing was drawn: the window then shows the previous frame again.
    target.BitBlt(bounds.left, bounds.top, width, height, memory, 0, 0, gfx::RasterOp::SourceCopy);
    memory.SelectBitmap(previous);
}
