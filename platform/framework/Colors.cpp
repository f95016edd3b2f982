#include "platform/framework/Colors.h"

#include <array>

namespace framework {

namespace {
// The classic light desktop scheme, indexed by system-colour number.
constexpr std::array<gfx::Color, 31> kSystemColors = {
    gfx::Rgb(200, 200, 200), // scroll bar
    gfx::Rgb(58, 110, 165),  // desktop
    gfx::Rgb(0, 0, 128),     // active caption
    gfx::Rgb(128, 128, 128), // inactive caption
    gfx::Rgb(212, 208, 200), // menu
    gfx::Rgb(255, 255, 255), // window
    gfx::Rgb(0, 0, 0),       // window frame
    gfx::Rgb(0, 0, 0),       // menu text
    gfx::Rgb(0, 0, 0),       // window text
    gfx::Rgb(255, 255, 255), // caption text
    gfx::Rgb(212, 208, 200), // active border
    gfx::Rgb(212, 208, 200), // inactive border
    gfx::Rgb(128, 128, 128), // application workspace
    gfx::Rgb(10, 36, 106),   // highlight
    gfx::Rgb(255, 255, 255), // highlight text
    gfx::Rgb(212, 208, 200), // button face
    gfx::Rgb(128, 128, 128), // button shadow
    gfx::Rgb(128, 128, 128), // grey text
    gfx::Rgb(0, 0, 0),       // button text
    gfx::Rgb(212, 208, 200), // inactive caption text
    gfx::Rgb(255, 255, 255), // button highlight
    gfx::Rgb(64, 64, 64),    // 3-D dark shadow
    gfx::Rgb(212, 208, 200), // 3-D light
    gfx::Rgb(0, 0, 0),       // tooltip text
    gfx::Rgb(255, 255, 225), // tooltip background
    gfx::Rgb(181, 181, 181), // (unused index 25)
    gfx::Rgb(0, 0, 128),     // hot-tracked item
    gfx::Rgb(166, 202, 240), // active caption gradient
    gfx::Rgb(192, 192, 192), // inactive caption gradient
    gfx::Rgb(49, 106, 197),  // menu highlight
    gfx::Rgb(236, 233, 216), // menu bar
};
} // namespace

gfx::Color TranslateColor(OLE_COLOR color) {
    const uint32_t kind = color >> 24;
    if (kind == 0x00)
        return gfx::Rgb(uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16));
    if (kind == 0x80) {
        const uint32_t index = color & 0x00FFFFFF;
        if (index < kSystemColors.size())
            return kSystemColors[index];
    }
    return gfx::Rgb(0, 0, 0);
}

} // namespace framework
