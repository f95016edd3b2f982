#pragma once

#include "platform/framework/Types.h"
#include "platform/gfx/Color.h"

namespace framework {

// A drawable colour for an OLE_COLOR: an RGB value (0x00BBGGRR) passes through; a system-colour
// index (high byte 0x80) maps through a fixed table of our own; anything else draws black.
gfx::Color TranslateColor(OLE_COLOR color);

} // namespace framework
