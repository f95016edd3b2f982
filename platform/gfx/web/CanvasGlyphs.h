#pragma once

// Text in the browser: the glyphs come from the page's canvas (its own font machinery: the
// browser's font matching and rasterizer), since the module has no FreeType or fontconfig.
// A face is asked for the first time it is used; until the page has delivered it, it draws
// nothing and measures 0, and the page repaints the controls once it arrives (one frame later).
// Font.cpp blends the delivered coverage exactly as it blends FreeType's on Linux.

#include <cstdint>
#include <string>

namespace gfx::web {

// Asks the page for a face: Latin-1 codes 0 to 255 of `face` at `weight` and `height` (a
// positive height is the cell height, a negative one the em height, as Font takes them).
using FaceRequest = void (*)(const char* face, int weight, int height);
void SetFaceRequest(FaceRequest request);

// The page's answer: the cell, and for each code 0..255 five numbers in `metrics` (width, rows,
// left, top, advance) with its width x rows coverage bytes following one another in `coverage`.
void DeliverFace(const std::string& face, int weight, int height, int cellHeight, int ascent,
                 const int32_t* metrics, const uint8_t* coverage);

} // namespace gfx::web
