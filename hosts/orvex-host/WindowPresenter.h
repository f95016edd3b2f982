#pragma once

// Puts the practice window's frames on the screen: only the rectangles that differ from the
// frame shown before are copied to the window's surface and updated, through SDL's plain window
// surface (shared memory images on X11), never an OpenGL pipeline: a window that draws a strip
// and a few lines of text has no use for one, and software OpenGL's threads cost more than all
// the drawing on a small, busy machine.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Rect.h"

#include <vector>

struct SDL_Window;

namespace host {

// Where two frames of the same size differ: one rectangle for each band of rows that holds a
// change, from its leftmost to its rightmost changed pixel. Empty when they are alike.
std::vector<gfx::Rect> ChangedRects(const gfx::Bitmap& before, const gfx::Bitmap& now,
                                    int bandRows);

// Before SDL starts its video: the window surface is to stay in software.
void PreferSoftwarePresentation();

class WindowPresenter {
public:
    explicit WindowPresenter(SDL_Window* window) : window_(window) {}

    // Shows `frame`, the whole window's pixels: what changed since the last frame, or all of it
    // after Invalidate, a new size or a new surface.
    void Present(const gfx::Bitmap& frame);
    // The window's contents were lost (exposed, resized): the next frame goes whole.
    void Invalidate() { whole_ = true; }

private:
    SDL_Window* window_;
    gfx::Bitmap shown_{0, 0};
    bool whole_ = true;
};

} // namespace host
