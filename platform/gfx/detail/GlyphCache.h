#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct FT_FaceRec_;

namespace gfx::detail {

// One rendered glyph: 8-bit coverage, `rows` x `width`, placed `left` pixels right of the pen and
// `top` pixels above the baseline.
struct Glyph {
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0; // whole pixels
    std::vector<uint8_t> coverage;
};

// A face loaded at one size, with the glyphs rendered so far. Created once per (face name, weight,
// height) and kept for the life of the process, so a Font may hold a plain pointer to it.
class SizedFace {
public:
    SizedFace(std::string_view face, int weight, int height);
    ~SizedFace();
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;

    bool IsValid() const { return face_ != nullptr; }
    int CellHeight() const { return cellHeight_; }
    int Ascent() const { return ascent_; }
    const std::string& FilePath() const { return path_; }

    // The caller holds GlyphCacheMutex(): FreeType faces are not safe to share between threads.
    const Glyph& GlyphFor(uint8_t code);

private:
    FT_FaceRec_* face_ = nullptr;
    int cellHeight_ = 0;
    int ascent_ = 0;
    std::string path_;
    std::array<std::unique_ptr<Glyph>, 256> glyphs_; // text is Latin-1: one slot per byte
};

// Faces by (face name, weight, height), each kept for the life of the process.
using SizedFaceKey = std::tuple<std::string, int, int>;
using SizedFaces = std::map<SizedFaceKey, std::unique_ptr<SizedFace>, std::less<>>;

// The face kept for this key, created and kept on first use.
inline SizedFace* FindOrCreateFace(SizedFaces& faces, std::string_view face, int weight,
                                   int height) {
    SizedFaceKey key(std::string(face), weight, height);
    if (auto found = faces.find(key); found != faces.end())
        return found->second.get();
    auto created = std::make_unique<SizedFace>(face, weight, height);
    SizedFace* result = created.get();
    faces.emplace(std::move(key), std::move(created));
    return result;
}

// Guards the FreeType library, the face table and every face's glyphs.
std::mutex& GlyphCacheMutex();

// The cached face for this key, loading it on first use. Never null; the face may be invalid.
SizedFace* AcquireSizedFace(std::string_view face, int weight, int height);

} // namespace gfx::detail
