// The glyph cache of the Windows build: the system's own faces through GDI (CreateFont with
// the face name, so "Arial" is the system's Arial), each glyph's anti-aliased coverage from
// GetGlyphOutline, behind the same SizedFace interface that FreeType serves on Linux. Font.cpp
// blends the coverage as it blends FreeType's.
#include "platform/gfx/detail/GlyphCache.h"

#include <windows.h>

#include <map>
#include <tuple>

// The face handle's type names FreeType's on Linux; here it is the GDI font and its context.
struct FT_FaceRec_ {
    HDC dc = nullptr;
    HFONT font = nullptr;
};

namespace gfx::detail {
namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kDefaultWeight = 400;
// GGO_GRAY8_BITMAP gives 65 levels, 0 to 64.
constexpr int kGrayLevels = 64;

struct Cache {
    std::mutex mutex;
    SizedFaces faces;
};

// Never destroyed: a Font in a static object may outlive every other static.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

const Glyph kNoGlyph;

} // namespace

std::mutex& GlyphCacheMutex() {
    return TheCache().mutex;
}

SizedFace::SizedFace(std::string_view face, int weight, int height) {
    auto handle = std::make_unique<FT_FaceRec_>();
    handle->dc = CreateCompatibleDC(nullptr);
    const std::string name(face);
    // A positive height is the cell height, a negative one the em height, as GDI takes them.
    handle->font = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                               OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, name.c_str());
    if (handle->dc == nullptr || handle->font == nullptr) {
        if (handle->font)
            DeleteObject(handle->font);
        if (handle->dc)
            DeleteDC(handle->dc);
        return;
    }
    SelectObject(handle->dc, handle->font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(handle->dc, &metrics);
    cellHeight_ = int(metrics.tmHeight);
    ascent_ = int(metrics.tmAscent);
    char actual[LF_FACESIZE] = {};
    GetTextFaceA(handle->dc, LF_FACESIZE, actual);
    path_ = std::string("gdi:") + actual;
    face_ = handle.release();
}

SizedFace::~SizedFace() {
    if (face_ == nullptr)
        return;
    DeleteDC(face_->dc);
    DeleteObject(face_->font);
    delete face_;
}

const Glyph& SizedFace::GlyphFor(uint8_t code) {
    if (face_ == nullptr)
        return kNoGlyph;
    if (glyphs_[code])
        return *glyphs_[code];
    auto glyph = std::make_unique<Glyph>();
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics{};
    const DWORD bytes =
        GetGlyphOutlineA(face_->dc, code, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
    if (bytes != GDI_ERROR) {
        glyph->advance = metrics.gmCellIncX;
        std::vector<uint8_t> rows(bytes);
        if (bytes > 0 && GetGlyphOutlineA(face_->dc, code, GGO_GRAY8_BITMAP, &metrics, bytes,
                                          rows.data(), &identity) != GDI_ERROR) {
            glyph->width = int(metrics.gmBlackBoxX);
            glyph->rows = int(metrics.gmBlackBoxY);
            glyph->left = metrics.gmptGlyphOrigin.x;
            glyph->top = metrics.gmptGlyphOrigin.y;
            // Rows are padded to four bytes.
            const size_t stride = (size_t(glyph->width) + 3) & ~size_t(3);
            glyph->coverage.resize(size_t(glyph->width) * size_t(glyph->rows));
            for (int y = 0; y < glyph->rows; ++y)
                for (int x = 0; x < glyph->width; ++x) {
                    const size_t at = size_t(y) * stride + size_t(x);
                    const int level = at < rows.size() ? rows[at] : 0;
                    glyph->coverage[size_t(y) * size_t(glyph->width) + size_t(x)] =
                        uint8_t(level >= kGrayLevels ? 255 : level * 255 / kGrayLevels);
                }
        }
    }
    glyphs_[code] = std::move(glyph);
    return *glyphs_[code];
}

SizedFace* AcquireSizedFace(std::string_view face, int weight, int height) {
    weight = weight > 0 ? weight : kDefaultWeight;
    height = height != 0 ? height : kDefaultCellHeight;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return FindOrCreateFace(cache.faces, face, weight, height);
}

} // namespace gfx::detail
