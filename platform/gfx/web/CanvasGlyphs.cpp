// The glyph cache of the browser build: faces whose glyphs the page's canvas drew (see
// CanvasGlyphs.h), behind the same SizedFace interface that FreeType serves on Linux.

#include "platform/gfx/web/CanvasGlyphs.h"
#include "platform/gfx/detail/GlyphCache.h"

#include <algorithm>
#include <map>
#include <tuple>

// The face handle's type names FreeType's on Linux; here one empty value marks a face whose
// glyphs have arrived.
struct FT_FaceRec_ {};

namespace gfx::detail {
namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kDefaultWeight = 400;
constexpr int kCodes = 256;
constexpr int kMetricsPerGlyph = 5;
constexpr int kMaxGlyphSide = 2048;

using Key = SizedFaceKey;

struct Delivered {
    int cellHeight = 0;
    int ascent = 0;
    std::array<Glyph, kCodes> glyphs;
};

struct Cache {
    std::mutex mutex;
    SizedFaces faces;   // delivered, in use
    SizedFaces waiting; // asked for, not there yet
    std::map<Key, Delivered, std::less<>> delivered;
    web::FaceRequest request = nullptr;
};

// Never destroyed: a Font in a static object may outlive every other static.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

FT_FaceRec_ gCanvasFace;
const Glyph kNoGlyph;

} // namespace

std::mutex& GlyphCacheMutex() {
    return TheCache().mutex;
}

SizedFace::SizedFace(std::string_view face, int weight, int height) {
    Cache& cache = TheCache();
    auto found = cache.delivered.find(Key(std::string(face), weight, height));
    if (found == cache.delivered.end()) {
        if (cache.request != nullptr)
            cache.request(std::string(face).c_str(), weight, height);
        return;
    }
    cellHeight_ = found->second.cellHeight;
    ascent_ = found->second.ascent;
    path_ = "canvas:" + std::string(face);
    for (int code = 0; code < kCodes; ++code)
        glyphs_[size_t(code)] = std::make_unique<Glyph>(found->second.glyphs[size_t(code)]);
    face_ = &gCanvasFace;
}

SizedFace::~SizedFace() = default;

const Glyph& SizedFace::GlyphFor(uint8_t code) {
    return glyphs_[code] ? *glyphs_[code] : kNoGlyph;
}

SizedFace* AcquireSizedFace(std::string_view face, int weight, int height) {
    weight = weight > 0 ? weight : kDefaultWeight;
    height = height != 0 ? height : kDefaultCellHeight;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    Key key(std::string(face), weight, height);
    if (auto found = cache.faces.find(key); found != cache.faces.end())
        return found->second.get();
    if (cache.delivered.count(key) != 0)
        return FindOrCreateFace(cache.faces, face, weight, height);
    // Asked for once; the placeholder is kept (a Font may hold it) and draws nothing.
    return FindOrCreateFace(cache.waiting, face, weight, height);
}

} // namespace gfx::detail

namespace gfx::web {

void SetFaceRequest(FaceRequest request) {
    detail::TheCache().request = request;
}

void DeliverFace(const std::string& face, int weight, int height, int cellHeight, int ascent,
                 const int32_t* metrics, const uint8_t* coverage) {
    if (metrics == nullptr || coverage == nullptr)
        return;
    detail::Delivered d;
    d.cellHeight = std::clamp(cellHeight, 1, detail::kMaxGlyphSide);
    d.ascent = std::clamp(ascent, 0, d.cellHeight);
    const uint8_t* next = coverage;
    for (int code = 0; code < detail::kCodes; ++code) {
        const int32_t* m = metrics + code * detail::kMetricsPerGlyph;
        detail::Glyph& g = d.glyphs[size_t(code)];
        g.width = std::clamp(m[0], 0, detail::kMaxGlyphSide);
        g.rows = std::clamp(m[1], 0, detail::kMaxGlyphSide);
        g.left = m[2];
        g.top = m[3];
        g.advance = m[4];
        g.coverage.assign(next, next + size_t(g.width) * size_t(g.rows));
        next += size_t(g.width) * size_t(g.rows);
    }
    detail::Cache& cache = detail::TheCache();
    std::lock_guard lock(cache.mutex);
    cache.delivered[detail::Key(face, weight > 0 ? weight : detail::kDefaultWeight,
                                height != 0 ? height : detail::kDefaultCellHeight)] = std::move(d);
}

} // namespace gfx::web
