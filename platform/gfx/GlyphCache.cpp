/*
 * Finds, sizes and renders font faces, keeping the results so that the work is done once.
 * AcquireSizedFace looks a face up under the cache's mutex; constructing a SizedFace picks the
 * font file, opens it and turns the requested height into an em size and a baseline. GlyphFor then
 * renders single characters into coverage maps on first use. The faces share one FT_Library, and a
 * face that could not be loaded gives blank glyphs.
 */
#include "platform/gfx/detail/GlyphCache.h"

#include "platform/gfx/FontLibraries.h"
#include "platform/gfx/FontMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace gfx::detail {

namespace {

constexpr int kDefaultCellHeight = 16;
// Bounds the memory one glyph can take; no display asks for more.
constexpr int kMaxHeight = 2048;

struct Cache {
    std::mutex mutex;
    FT_Library library = nullptr;
    SizedFaces faces;
};

// Deliberately never destroyed: a Font in a static object may outlive every other static.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

// The vertical extent that makes up a character cell, in font units: the Windows ascent and
// descent of the OS/2 table where the face has them, since "cell height" is measured with those.
void CellMetrics(FT_Face face, long& ascent, long& descent) {
    const auto* os2 = static_cast<const TT_OS2*>(Freetype().getSfntTable(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
        return;
    }
    ascent = face->ascender;
    // FreeType's descender is negative below the baseline, unlike usWinDescent.
    descent = -face->descender;
    if (ascent + descent <= 0) {
        ascent = face->units_per_EM;
        descent = 0;
    }
}

} // namespace

// The mutex is not recursive and AcquireSizedFace takes it itself, so a caller must not hold it
// while acquiring a face.
std::mutex& GlyphCacheMutex() {
    return TheCache().mutex;
}

SizedFace::SizedFace(std::string_view face, int weight, int height) {
    Cache& cache = TheCache();
    const FreetypeApi& ft = Freetype();
    if (!ft.loaded) {
        return;
    }
    // Opened by the first face that needs it; after a failure the handle stays null, so the next
    // face tries again.
    if (cache.library == nullptr && ft.initFreeType(&cache.library) != 0) {
        cache.library = nullptr;
        return;
    }
    const std::optional<FontFile> file = FindFontFile(face, weight);
    if (!file) {
        return;
    }
    path_ = file->path;
    FT_Face loaded = nullptr;
    if (ft.newFace(cache.library, path_.c_str(), file->index, &loaded) != 0) {
        return;
    }
    if (height == 0) {
        height = kDefaultCellHeight;
    }
    height = std::clamp(height, -kMaxHeight, kMaxHeight);
    long unitsAscent = 0;
    long unitsDescent = 0;
    CellMetrics(loaded, unitsAscent, unitsDescent);
    const double unitsCell = double(unitsAscent + unitsDescent);
    const double unitsPerEm = loaded->units_per_EM > 0 ? loaded->units_per_EM : unitsCell;
    double emPixels = 0;
    // For a face with ascent 900, descent 300 and em 1000 units, height 24 gives an em of 24 *
    // 1000 / 1200 = 20 pixels and an ascent of 18; height -20 gives the same em and a cell of 24.
    if (height > 0) {
        cellHeight_ = height;
        emPixels = height * unitsPerEm / unitsCell;
    } else {
        emPixels = -height;
        cellHeight_ = std::max(1, int(std::lround(-height * unitsCell / unitsPerEm)));
    }
    ascent_ = int(std::lround(cellHeight_ * double(unitsAscent) / unitsCell));
    const auto em26Dot6 = FT_F26Dot6(std::lround(emPixels * 64));
    // At 72 dpi a point is a pixel, so the size counts 64ths of a pixel; the floor of 64 keeps the
    // em at one pixel or more.
    if (ft.setCharSize(loaded, 0, std::max<FT_F26Dot6>(em26Dot6, 64), 72, 72) != 0) {
        ft.doneFace(loaded);
        return;
    }
    face_ = loaded;
}

SizedFace::~SizedFace() {
    if (face_ != nullptr) {
        Freetype().doneFace(face_);
    }
}

// The slot is filled before rendering is tried, so a character that fails is remembered as blank,
// or with its advance alone if only the render step failed, and is not tried again.
const Glyph& SizedFace::GlyphFor(uint8_t code) {
    std::unique_ptr<Glyph>& slot = glyphs_[code];
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<Glyph>();
    Glyph& glyph = *slot;
    if (face_ == nullptr) {
        return glyph;
    }
    const FreetypeApi& ft = Freetype();
    const FT_UInt index = ft.getCharIndex(face_, code);
    if (ft.loadGlyph(face_, index, FT_LOAD_DEFAULT) != 0) {
        return glyph;
    }
    FT_GlyphSlot loaded = face_->glyph;
    // Rounds 26.6 fixed point to the nearest pixel: 620 is 9.69 pixels, and (620 + 32) >> 6 is 10.
    glyph.advance = int((loaded->advance.x + 32) >> 6);
    if (ft.renderGlyph(loaded, FT_RENDER_MODE_NORMAL) != 0) {
        return glyph;
    }
    const FT_Bitmap& bitmap = loaded->bitmap;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.left = loaded->bitmap_left;
    glyph.top = loaded->bitmap_top;
    glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
    const int pitch = std::abs(bitmap.pitch);
    for (int row = 0; row < glyph.rows; ++row) {
        // A negative pitch stores the rows bottom-up.
        const int sourceRow = bitmap.pitch >= 0 ? row : glyph.rows - 1 - row;
        const unsigned char* source = bitmap.buffer + size_t(sourceRow) * size_t(pitch);
        uint8_t* target = glyph.coverage.data() + size_t(row) * size_t(glyph.width);
        for (int column = 0; column < glyph.width; ++column) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit a pixel, highest bit first: column 10 is in byte 1 under mask 0x20.
                target[column] = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
            } else {
                target[column] = source[column];
            }
        }
    }
    return glyph;
}

SizedFace* AcquireSizedFace(std::string_view face, int weight, int height) {
    // Spellings of the same font share one entry.
    weight = weight > 0 ? weight : 400;
    height = height != 0 ? height : kDefaultCellHeight;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return FindOrCreateFace(cache.faces, face, weight, height);
}

} // namespace gfx::detail
