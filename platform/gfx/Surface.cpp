/*
 * Implements the drawing context: selections are stored as plain pointers, and the drawing calls
 * read them at the moment of drawing. Fills and block copies clip their rectangle first and then
 * work on whole rows of the bitmap, while lines go to RasterizeLine and text to the selected Font.
 * Without a selected bitmap the drawing calls change no pixels, and TextOut and BitBlt report
 * false.
 */
#include "platform/gfx/Surface.h"

#include "platform/gfx/detail/LineRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace gfx {

// The argument is unused: all bitmaps share one format, so a default surface already matches.
Surface Surface::CreateCompatible(const Surface&) {
    return Surface();
}
Surface Surface::CreateCompatible(const Bitmap&) {
    return Surface();
}

Bitmap* Surface::SelectBitmap(Bitmap* bitmap) {
    return std::exchange(bitmap_, bitmap);
}

const Pen* Surface::SelectPen(const Pen* pen) {
    // Null is replaced here, so pen_ is never null and the line calls can dereference it
    // unchecked.
    return std::exchange(pen_, pen != nullptr ? pen : &Pen::Default());
}

const Brush* Surface::SelectBrush(const Brush* brush) {
    return std::exchange(brush_, brush != nullptr ? brush : &Brush::Default());
}

const Font* Surface::SelectFont(const Font* font) {
    // Read before font_ changes. Unlike the pen and brush, a null font_ is kept and resolved by
    // SelectedFont(), which puts off Font::Default() until a font is needed.
    const Font* previous = &SelectedFont();
    font_ = font;
    return previous;
}

const Font& Surface::SelectedFont() const {
    return font_ != nullptr ? *font_ : Font::Default();
}

Color Surface::SetTextColor(Color color) {
    return std::exchange(textColor_, color);
}
Color Surface::SetBkColor(Color color) {
    return std::exchange(backgroundColor_, color);
}

void Surface::FillRect(const Rect& rect, const Brush& brush) {
    if (bitmap_ == nullptr) {
        return;
    }
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, bitmap_->Width());
    const int bottom = std::min(rect.bottom, bitmap_->Height());
    // Also catches inverted rectangles, whose negative width would turn into a huge byte count
    // below.
    if (left >= right) {
        return;
    }
    if (top >= bottom) {
        return;
    }
    // One row by hand, the others copied from it: copying runs far faster than a fill loop.
    Color* first = bitmap_->Row(top) + left;
    std::fill(first, first + (right - left), brush.GetColor());
    const size_t rowBytes = size_t(right - left) * sizeof(Color);
    for (int y = top + 1; y < bottom; ++y) {
        std::memcpy(bitmap_->Row(y) + left, first, rowBytes);
    }
}

void Surface::SetPixel(int x, int y, Color color) {
    if (bitmap_ != nullptr && bitmap_->Contains(x, y)) {
        bitmap_->Row(y)[x] = color;
    }
}

Point Surface::MoveTo(int x, int y) {
    return std::exchange(position_, Point{x, y});
}

void Surface::LineTo(int x, int y) {
    // The position moves even when no bitmap is selected; the exchange yields the old position as
    // the start, and position_ is then the end.
    const Point from = std::exchange(position_, Point{x, y});
    if (bitmap_ != nullptr) {
        detail::RasterizeLine(*bitmap_, from, position_, pen_->Width(), pen_->GetColor());
    }
}

void Surface::Polyline(std::span<const Point> points) {
    if (bitmap_ == nullptr) {
        return;
    }
    // Starting at 1 means an empty span or a single point draws nothing.
    for (size_t i = 1; i < points.size(); ++i) {
        detail::RasterizeLine(*bitmap_, points[i - 1], points[i], pen_->Width(), pen_->GetColor());
    }
}

bool Surface::TextOut(int x, int y, std::string_view text) {
    const Font& font = SelectedFont();
    if (bitmap_ == nullptr || !font.IsValid()) {
        return false;
    }
    font.DrawText(*bitmap_, x, y, text, textColor_, backgroundColor_);
    return true;
}

Size Surface::GetTextExtent(std::string_view text) const {
    return SelectedFont().MeasureText(text);
}

bool Surface::BitBlt(int x, int y, int width, int height, const Surface& source, int sourceX,
                     int sourceY, RasterOp) {
    if (bitmap_ == nullptr || source.bitmap_ == nullptr) {
        return false;
    }
    Bitmap& target = *bitmap_;
    const Bitmap& from = *source.bitmap_;
    // Clip in 64 bits: the offsets may be anywhere in the int range.
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = std::max(width, 0);
    int64_t bottom = std::max(height, 0);
    left = std::max({left, -int64_t(x), -int64_t(sourceX)});
    top = std::max({top, -int64_t(y), -int64_t(sourceY)});
    right = std::min({right, int64_t(target.Width()) - x, int64_t(from.Width()) - sourceX});
    bottom = std::min({bottom, int64_t(target.Height()) - y, int64_t(from.Height()) - sourceY});
    if (left >= right || top >= bottom) {
        // A block clipped away entirely still counts as success.
        return true;
    }
    const size_t rowBytes = size_t(right - left) * sizeof(Color);
    auto copyRow = [&](int64_t row) {
        // Source and target may overlap within a row when a bitmap is copied onto itself sideways,
        // which memcpy does not allow.
        std::memmove(target.Row(int(y + row)) + (x + left),
                     from.Row(int(sourceY + row)) + (sourceX + left), rowBytes);
    };
    // Within one bitmap, copy rows in the order that never reads a row already overwritten.
    if (&target == &from && y > sourceY) {
        // Moving rows 0..9 down by 2 writes row 9 to row 11 first; from the top, row 0 would
        // overwrite row 2 before it was read.
        for (int64_t row = bottom - 1; row >= top; --row) {
            copyRow(row);
        }
    } else {
        for (int64_t row = top; row < bottom; ++row) {
            copyRow(row);
        }
    }
    return true;
}

Bitmap CreateCompatibleBitmap(const Surface&, int width, int height) {
    return Bitmap(width, height);
}

} // namespace gfx
