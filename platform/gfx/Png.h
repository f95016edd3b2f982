#pragma once

#include "platform/gfx/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gfx {

// Writes the bitmap as an 8-bit RGB PNG, replacing the file. False on any failure (the file may
// then be incomplete).
bool WritePng(const Bitmap& bitmap, const std::string& path);
// The same as an 8-bit RGBA PNG, with `alpha` one byte a pixel, row by row; false also when
// `alpha` is not one a pixel.
bool WritePngWithAlpha(const Bitmap& bitmap, std::span<const uint8_t> alpha,
                       const std::string& path);

// Reads a PNG of any colour type and depth into a bitmap; alpha is dropped, grey and palette
// images are expanded. Empty for anything that is not a complete, valid PNG, or for images larger
// than kMaxPngSide on a side.
constexpr int kMaxPngSide = 16384;
std::optional<Bitmap> ReadPng(const std::string& path);
std::optional<Bitmap> DecodePng(std::span<const uint8_t> bytes);

} // namespace gfx
