#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Rect.h"

#include <string>
#include <string_view>

namespace gfx {

namespace detail {
class SizedFace;
}

constexpr int kFontWeightRegular = 400;
constexpr int kFontWeightBold = 700;

// A font by face name, weight and height. The face is found through fontconfig and rendered with
// FreeType. A positive height is the character-cell height: the face's ascent plus descent scaled
// to that many pixels. A negative height is the em height (the character height without internal
// leading); 0 takes the default height of 16.
//
// The face and its rendered glyphs are cached for the life of the process per (face name, weight,
// height), so creating and destroying a Font costs a table look-up; a Font is a small value and may
// be copied freely.
class Font {
public:
    Font(std::string_view face, int height, int weight = kFontWeightRegular);

    // False only when no face could be loaded; such a font draws nothing.
    bool IsValid() const;
    int CellHeight() const;
    int Ascent() const; // pixels from the cell's top to the baseline
    const std::string& FilePath() const;

    // Text is one byte a character, Latin-1 (each byte is its own code point).
    Size MeasureText(std::string_view text) const;
    // Fills the cell [x, x + width) x [y, y + CellHeight()) with `background` and blends the
    // anti-aliased glyphs of `text` onto it in `color`; nothing is drawn outside the cell or the
    // bitmap. Returns the cell's size.
    Size DrawText(Bitmap& bitmap, int x, int y, std::string_view text, Color color,
                  Color background) const;

    // The font a fresh surface has selected: the machine's sans-serif face, height 16.
    static const Font& Default();

private:
    detail::SizedFace* face_; // owned by the process-wide cache, never freed
};

} // namespace gfx
