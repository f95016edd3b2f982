#pragma once

// fontconfig and FreeType, loaded when the first face is asked for: a process that draws no
// text (a render that writes only its sound) loads neither, nor what they bring in turn (expat,
// zlib, brotli, libpng), and fontconfig reads its configuration only then.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace gfx::detail {

struct FontconfigApi {
    decltype(&FcConfigGetCurrent) configGetCurrent = nullptr;
    decltype(&FcConfigSubstitute) configSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
    decltype(&FcFontMatch) fontMatch = nullptr;
    decltype(&FcPatternCreate) patternCreate = nullptr;
    decltype(&FcPatternDestroy) patternDestroy = nullptr;
    decltype(&FcPatternAddString) patternAddString = nullptr;
    decltype(&FcPatternAddInteger) patternAddInteger = nullptr;
    decltype(&FcPatternAddBool) patternAddBool = nullptr;
    decltype(&FcPatternGetString) patternGetString = nullptr;
    decltype(&FcPatternGetInteger) patternGetInteger = nullptr;
    decltype(&FcWeightFromOpenType) weightFromOpenType = nullptr;

    bool loaded = false; // every one of them found
};

struct FreetypeApi {
    decltype(&FT_Init_FreeType) initFreeType = nullptr;
    decltype(&FT_New_Face) newFace = nullptr;
    decltype(&FT_Done_Face) doneFace = nullptr;
    decltype(&FT_Set_Char_Size) setCharSize = nullptr;
    decltype(&FT_Get_Sfnt_Table) getSfntTable = nullptr;
    decltype(&FT_Get_Char_Index) getCharIndex = nullptr;
    decltype(&FT_Load_Glyph) loadGlyph = nullptr;
    decltype(&FT_Render_Glyph) renderGlyph = nullptr;

    bool loaded = false; // every one of them found
};

// Each library's functions; none of them when it cannot be loaded. Any thread.
const FontconfigApi& Fontconfig();
const FreetypeApi& Freetype();

} // namespace gfx::detail
