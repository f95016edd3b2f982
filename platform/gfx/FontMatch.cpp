#include "platform/gfx/FontMatch.h"

#include "platform/gfx/FontLibraries.h"

#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few hundred bytes once, while loading its configuration; that is not ours to
// fix, and freeing its state at exit (FcFini) could pull it from under another user in the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace gfx {

std::optional<FontFile> FindFontFile(std::string_view face, int weight) {
    // fontconfig's configuration is process-wide; one caller at a time keeps it simple.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const detail::FontconfigApi& fc = detail::Fontconfig();
    if (!fc.loaded) {
        return std::nullopt;
    }
    FcConfig* config = fc.configGetCurrent(); // loads the configuration on first use
    if (config == nullptr) {
        return std::nullopt;
    }
    FcPattern* pattern = fc.patternCreate();
    if (pattern == nullptr) {
        return std::nullopt;
    }
    const std::string family(face);
    if (!family.empty()) {
        fc.patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    fc.patternAddInteger(pattern, FC_WEIGHT, fc.weightFromOpenType(weight > 0 ? weight : 400));
    fc.patternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    fc.patternAddBool(pattern, FC_SCALABLE, FcTrue);
    fc.configSubstitute(config, pattern, FcMatchPattern);
    fc.defaultSubstitute(pattern);

    std::optional<FontFile> found;
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.fontMatch(config, pattern, &result);
    fc.patternDestroy(pattern);
    if (match == nullptr) {
        return found;
    }
    FcChar8* file = nullptr;
    if (fc.patternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        FontFile font;
        font.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (fc.patternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            font.index = index;
        }
        FcChar8* matchedFamily = nullptr;
        if (fc.patternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
            matchedFamily != nullptr) {
            font.family = reinterpret_cast<const char*>(matchedFamily);
        }
        found = std::move(font);
    }
    fc.patternDestroy(match);
    return found;
}

} // namespace gfx
