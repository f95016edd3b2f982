#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

// Guards the FreeType library, the face table and every face's glyphs.
std::mutex& GlyphCacheMutex();

// The cached face for this key, loading it on first use. Never null; the face may be invalid.
SizedFace* AcquireSizedFace(std::string_view face, int weight, int height);

} // namespace gfx::detail
