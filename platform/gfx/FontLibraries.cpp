#include "platform/gfx/FontLibraries.h"

#include "platform/shell/SystemLibrary.h"

namespace gfx::detail {

namespace {

// By the names their ABIs keep.
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";
constexpr const char* kFreetypeLibrary = "libfreetype.so.6";

} // namespace

const FontconfigApi& Fontconfig() {
    static const FontconfigApi api = [] {
        FontconfigApi found;
        void* library = shell::LoadSystemLibrary(kFontconfigLibrary);
        shell::Resolve(library, found.configGetCurrent, "FcConfigGetCurrent");
        shell::Resolve(library, found.configSubstitute, "FcConfigSubstitute");
        shell::Resolve(library, found.defaultSubstitute, "FcDefaultSubstitute");
        shell::Resolve(library, found.fontMatch, "FcFontMatch");
        shell::Resolve(library, found.patternCreate, "FcPatternCreate");
        shell::Resolve(library, found.patternDestroy, "FcPatternDestroy");
        shell::Resolve(library, found.patternAddString, "FcPatternAddString");
        shell::Resolve(library, found.patternAddInteger, "FcPatternAddInteger");
        shell::Resolve(library, found.patternAddBool, "FcPatternAddBool");
        shell::Resolve(library, found.patternGetString, "FcPatternGetString");
        shell::Resolve(library, found.patternGetInteger, "FcPatternGetInteger");
        shell::Resolve(library, found.weightFromOpenType, "FcWeightFromOpenType");
        return found;
    }();
    return api;
}

const FreetypeApi& Freetype() {
    static const FreetypeApi api = [] {
        FreetypeApi found;
        void* library = shell::LoadSystemLibrary(kFreetypeLibrary);
        shell::Resolve(library, found.initFreeType, "FT_Init_FreeType");
        shell::Resolve(library, found.newFace, "FT_New_Face");
        shell::Resolve(library, found.doneFace, "FT_Done_Face");
        shell::Resolve(library, found.setCharSize, "FT_Set_Char_Size");
        shell::Resolve(library, found.getSfntTable, "FT_Get_Sfnt_Table");
        shell::Resolve(library, found.getCharIndex, "FT_Get_Char_Index");
        shell::Resolve(library, found.loadGlyph, "FT_Load_Glyph");
        shell::Resolve(library, found.renderGlyph, "FT_Render_Glyph");
        return found;
    }();
    return api;
}

} // namespace gfx::detail
