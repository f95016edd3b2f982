#pragma once

// The 2-D surface layer: bitmaps, brushes, pens and lines, fonts and text, block copies, PNG.
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/FontMatch.h"
#include "platform/gfx/Pen.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Surface.h"
