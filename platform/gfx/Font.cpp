/*
 * Measures text and draws it into a Bitmap from cached glyphs. A Font only points to a shared
 * SizedFace, and MeasureText and DrawText hold the glyph cache mutex while they use its glyphs.
 * Both sum the glyph advances for the width; DrawText then clips the cell, fills it and blends
 * each glyph at a moving pen.
 */
#include "platform/gfx/Font.h"

#include "platform/gfx/detail/GlyphCache.h"

#include <algorithm>
#include <cstdint>

namespace gfx {

namespace {

// Adding 127 rounds to the nearest value. Alpha 255 gives `over` exactly and 0 gives `under`; 200
// over 100 at alpha 128 gives 38427 / 255 = 150.
uint8_t Blend(uint8_t over, uint8_t under, unsigned alpha) {
    return uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}

Color BlendColor(Color over, Color under, unsigned alpha) {
    return Rgb(Blend(RedOf(over), RedOf(under), alpha), Blend(GreenOf(over), GreenOf(under), alpha),
               Blend(BlueOf(over), BlueOf(under), alpha));
}

// The caller holds the glyph cache mutex. The sum is 64-bit so that long text does not overflow
// before ClampToInt narrows it.
int64_t Advance(detail::SizedFace& face, std::string_view text) {
    int64_t width = 0;
    for (char c : text) {
        width += face.GlyphFor(uint8_t(c)).advance;
    }
    return width;
}

int ClampToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

Font::Font(std::string_view face, int height, int weight)
    : face_(detail::AcquireSizedFace(face, weight, height)) {}

bool Font::IsValid() const {
    return face_->IsValid();
}
int Font::CellHeight() const {
    return face_->CellHeight();
}
int Font::Ascent() const {
    return face_->Ascent();
}
const std::string& Font::FilePath() const {
    return face_->FilePath();
}

Size Font::MeasureText(std::string_view text) const {
    if (!IsValid()) {
        return {};
    }
    std::lock_guard lock(detail::GlyphCacheMutex());
    return {ClampToInt(Advance(*face_, text)), CellHeight()};
}

Size Font::DrawText(Bitmap& bitmap, int x, int y, std::string_view text, Color color,
                    Color background) const {
    if (!IsValid()) {
        return {};
    }
    std::lock_guard lock(detail::GlyphCacheMutex());
    const int64_t width = Advance(*face_, text);
    // The cell, clipped to the bitmap; glyph pixels outside it are dropped.
    const int64_t cellLeft = std::max<int64_t>(x, 0);
    const int64_t cellTop = std::max<int64_t>(y, 0);
    // Adding in 64 bits keeps an x near INT_MAX from overflowing. With x = -5, width 20 and a
    // bitmap 10 wide, columns 0 to 9 remain.
    const int64_t cellRight = std::min<int64_t>(int64_t(x) + width, bitmap.Width());
    const int64_t cellBottom = std::min<int64_t>(int64_t(y) + CellHeight(), bitmap.Height());
    // Empty text or a cell off the bitmap draws nothing but still reports the full size.
    if (cellLeft >= cellRight || cellTop >= cellBottom) {
        return {ClampToInt(width), CellHeight()};
    }
    for (int64_t row = cellTop; row < cellBottom; ++row) {
        std::fill(bitmap.Row(int(row)) + cellLeft, bitmap.Row(int(row)) + cellRight, background);
    }
    const int64_t baseline = int64_t(y) + Ascent();
    int64_t penX = x;
    for (char c : text) {
        const detail::Glyph& glyph = face_->GlyphFor(uint8_t(c));
        // A glyph may start left of the pen or reach past its advance, so it is clipped to the
        // whole cell, not to its own slot.
        const int64_t glyphLeft = penX + glyph.left;
        const int64_t glyphTop = baseline - glyph.top;
        const int64_t rowBegin = std::max<int64_t>(glyphTop, cellTop);
        const int64_t rowEnd = std::min<int64_t>(glyphTop + glyph.rows, cellBottom);
        const int64_t columnBegin = std::max<int64_t>(glyphLeft, cellLeft);
        const int64_t columnEnd = std::min<int64_t>(glyphLeft + glyph.width, cellRight);
        for (int64_t row = rowBegin; row < rowEnd; ++row) {
            // Coverage holds glyph.width bytes a row; row - glyphTop skips the rows clipped off
            // the top.
            const uint8_t* coverage =
                glyph.coverage.data() + size_t(row - glyphTop) * size_t(glyph.width);
            Color* target = bitmap.Row(int(row));
            for (int64_t column = columnBegin; column < columnEnd; ++column) {
                const unsigned alpha = coverage[column - glyphLeft];
                if (alpha != 0) {
                    target[column] = BlendColor(color, target[column], alpha);
                }
            }
        }
        penX += glyph.advance;
    }
    return {ClampToInt(width), CellHeight()};
}

const Font& Font::Default() {
    static const Font font("sans-serif", 16, kFontWeightRegular);
    return font;
}

} // namespace gfx
