/*
 * Fills one table of function pointers for fontconfig and one for FreeType, each on the first call
 * that asks for it. FindFontFile and the glyph cache reach the libraries through these tables and
 * test `loaded` before they use a pointer. The two tables are independent, so one library can be
 * present while the other is not.
 */
#include "platform/gfx/FontLibraries.h"

#include "platform/shell/SystemLibrary.h"

namespace gfx::detail {

namespace {

// By the names their ABIs keep.
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";
constexpr const char* kFreetypeLibrary = "libfreetype.so.6";

} // namespace

const FontconfigApi& Fontconfig() {
    // A local static is initialised once even when several threads arrive together, so the
    // look-ups run a single time and a failed load is remembered, not retried.
    static const FontconfigApi api = [] {
        FontconfigApi found;
        shell::SystemLibrary library(kFontconfigLibrary);
        library.Resolve(found.configGetCurrent, "FcConfigGetCurrent");
        library.Resolve(found.configSubstitute, "FcConfigSubstitute");
        library.Resolve(found.defaultSubstitute, "FcDefaultSubstitute");
        library.Resolve(found.fontMatch, "FcFontMatch");
        library.Resolve(found.patternCreate, "FcPatternCreate");
        library.Resolve(found.patternDestroy, "FcPatternDestroy");
        library.Resolve(found.patternAddString, "FcPatternAddString");
        library.Resolve(found.patternAddInteger, "FcPatternAddInteger");
        library.Resolve(found.patternAddBool, "FcPatternAddBool");
        library.Resolve(found.patternGetString, "FcPatternGetString");
        library.Resolve(found.patternGetInteger, "FcPatternGetInteger");
        library.Resolve(found.weightFromOpenType, "FcWeightFromOpenType");
        // Taken after the last Resolve so that it speaks for the whole table; a new function needs
        // its look-up above this line.
        found.loaded = library.Complete();
        return found;
    }();
    return api;
}

const FreetypeApi& Freetype() {
    static const FreetypeApi api = [] {
        FreetypeApi found;
        shell::SystemLibrary library(kFreetypeLibrary);
        library.Resolve(found.initFreeType, "FT_Init_FreeType");
        library.Resolve(found.newFace, "FT_New_Face");
        library.Resolve(found.doneFace, "FT_Done_Face");
        library.Resolve(found.setCharSize, "FT_Set_Char_Size");
        library.Resolve(found.getSfntTable, "FT_Get_Sfnt_Table");
        library.Resolve(found.getCharIndex, "FT_Get_Char_Index");
        library.Resolve(found.loadGlyph, "FT_Load_Glyph");
        library.Resolve(found.renderGlyph, "FT_Render_Glyph");
        found.loaded = library.Complete();
        return found;
    }();
    return api;
}

} // namespace gfx::detail
