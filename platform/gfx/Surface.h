#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Pen.h"
#include "platform/gfx/Rect.h"

#include <span>
#include <string_view>

namespace gfx {

enum class RasterOp {
    SourceCopy, // destination pixels become the source pixels, unchanged
};

// A drawing context: it draws into the bitmap selected into it, with the pen, font and text
// colours selected into it. Objects are selected by pointer, and each Select call returns what was
// selected before so that the caller can put it back; a selected object must outlive its
// selection. Coordinates are pixels from the bitmap's top-left corner, and everything is clipped
// to the bitmap. Rectangles exclude their right and bottom edges.
//
// A fresh surface has the defaults of a fresh device context: the default pen (solid black,
// 1 pixel), the default brush (white), the default font (Font::Default()), black text on an
// opaque white text background, and the current position at (0, 0).
//
// Not thread-safe: a surface belongs to one thread (the host's user-interface thread).
class Surface {
public:
    // A memory surface with no bitmap selected; it draws nothing until one is.
    Surface() = default;
    // A surface that draws straight into `target`, the way a window's surface draws into the
    // window's pixels.
    explicit Surface(Bitmap& target) : bitmap_(&target) {}

    Surface(Surface&&) = default;
    Surface& operator=(Surface&&) = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A memory surface whose bitmaps match the target's format (every bitmap here is 32-bit), with
    // no bitmap selected and the fresh defaults, not the target's selections.
    static Surface CreateCompatible(const Surface& target);
    static Surface CreateCompatible(const Bitmap& target);

    // Selection. Null selects the default object (for bitmaps: none). Each returns the previous
    // selection; the pen, brush and font calls never return null.
    Bitmap* SelectBitmap(Bitmap* bitmap);
    const Pen* SelectPen(const Pen* pen);
    const Brush* SelectBrush(const Brush* brush);
    const Font* SelectFont(const Font* font);
    Bitmap* SelectedBitmap() const { return bitmap_; }
    const Pen& SelectedPen() const { return *pen_; }
    const Brush& SelectedBrush() const { return *brush_; }
    const Font& SelectedFont() const;

    // Text colours; each returns the previous colour.
    Color SetTextColor(Color color);
    Color SetBkColor(Color color);
    Color GetTextColor() const { return textColor_; }
    Color GetBkColor() const { return backgroundColor_; }

    // Fills `rect` with the brush's colour (the brush need not be selected).
    void FillRect(const Rect& rect, const Brush& brush);
    void SetPixel(int x, int y, Color color);

    // Lines with the selected pen (see Pen for which pixels a line covers). MoveTo returns the
    // previous current position; LineTo draws from the current position and moves it to (x, y).
    Point MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Draws a line from each point to the next; the current position is neither used nor moved.
    void Polyline(std::span<const Point> points);

    // Draws `text` (Latin-1) in the selected font with its cell's top-left at (x, y): the cell,
    // as wide as the text's advance and the font's cell height, is filled with the text background
    // colour and the glyphs are blended onto it in the text colour. Parts of the cell outside the
    // bitmap are clipped. False when nothing can be drawn (no bitmap, no usable font).
    bool TextOut(int x, int y, std::string_view text);
    Size GetTextExtent(std::string_view text) const;

    // Copies the `width` x `height` block at (sourceX, sourceY) of the source's bitmap to (x, y) of
    // this surface's bitmap. Only pixels inside both bitmaps are copied; the others are left
    // alone. The source may be this surface. False when either surface has no bitmap.
    bool BitBlt(int x, int y, int width, int height, const Surface& source, int sourceX,
                int sourceY, RasterOp op = RasterOp::SourceCopy);

private:
    Bitmap* bitmap_ = nullptr;
    const Pen* pen_ = &Pen::Default();
    const Brush* brush_ = &Brush::Default();
    const Font* font_ = nullptr; // null: Font::Default(), loaded only when text is drawn
    Color textColor_ = Rgb(0, 0, 0);
    Color backgroundColor_ = Rgb(255, 255, 255);
    Point position_;
};

// A bitmap that can be selected into a surface compatible with `target`. Its pixels start black
// and keep whatever is drawn into them.
Bitmap CreateCompatibleBitmap(const Surface& target, int width, int height);

} // namespace gfx
