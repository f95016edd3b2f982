/*
 * Compares each new frame with a copy of the one last shown, and copies and updates only the
 * rectangles that differ. The copy in shown_ changes only after SDL has accepted the update, so it
 * stays a true record of the screen. A failure on the way sets whole_, which makes the next frame
 * go out in full.
 */
#include "hosts/orvex-host/WindowPresenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int kBandRows = 16;

} // namespace

std::vector<gfx::Rect> ChangedRects(const gfx::Bitmap& before, const gfx::Bitmap& now,
                                    int bandRows) {
    std::vector<gfx::Rect> rects;
    const int width = now.Width();
    if (before.Width() != width || before.Height() != now.Height()) {
        if (width > 0 && now.Height() > 0)
            rects.push_back({0, 0, width, now.Height()});
        return rects;
    }
    bandRows = std::max(bandRows, 1);
    for (int top = 0; top < now.Height(); top += bandRows) {
        const int bottom = std::min(top + bandRows, now.Height());
        // An inverted span marks a band without changes. Changes at pixel 10 in one row and pixel
        // 40 in another give left 10 and right 41, the right edge being exclusive.
        int left = width, right = 0;
        for (int y = top; y < bottom; ++y) {
            const gfx::Color* a = before.Row(y);
            const gfx::Color* b = now.Row(y);
            if (std::memcmp(a, b, size_t(width) * sizeof(gfx::Color)) == 0)
                continue;
            // Neither scan checks the row's bounds: both rely on memcmp having found a difference
            // to stop at.
            int first = 0;
            while (a[first] == b[first])
                ++first;
            int last = width - 1;
            while (a[last] == b[last])
                --last;
            left = std::min(left, first);
            right = std::max(right, last + 1);
        }
        if (left < right)
            rects.push_back({left, top, right, bottom});
    }
    return rects;
}

void PreferSoftwarePresentation() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void WindowPresenter::Present(const gfx::Bitmap& frame) {
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr || frame.Width() != screen->w || frame.Height() != screen->h) {
        whole_ = true; // the next frame, drawn to the new size, goes whole
        return;
    }
    // A 0 x 0 record differs in size from the frame, so ChangedRects answers with one rectangle
    // for all of it.
    if (whole_)
        shown_ = gfx::Bitmap(0, 0);
    const std::vector<gfx::Rect> changed = ChangedRects(shown_, frame, kBandRows);
    if (changed.empty())
        return;
    // The surface borrows the frame's pixels without copying them, and the blit only reads them,
    // hence the const_cast. The pitch takes the rows to lie end to end.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<gfx::Color*>(frame.Row(0)), frame.Width(), frame.Height(), 32,
        frame.Width() * int(sizeof(gfx::Color)), SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) {
        whole_ = true;
        return;
    }
    std::vector<SDL_Rect> rects;
    rects.reserve(changed.size());
    for (const gfx::Rect& r : changed) {
        SDL_Rect rect{r.left, r.top, r.Width(), r.Height()};
        // SDL writes the clipped result into the destination rectangle, so it gets a copy and rect
        // stays as it was for the update.
        SDL_Rect to = rect;
        SDL_BlitSurface(source, &rect, screen, &to);
        rects.push_back(rect);
    }
    SDL_FreeSurface(source);
    if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size())) != 0) {
        whole_ = true; // not shown: the next frame goes whole
        return;
    }
    // After a whole frame shown_ may be 0 x 0, with no rows to copy into, so it is replaced
    // outright.
    if (whole_ || shown_.Width() != frame.Width() || shown_.Height() != frame.Height()) {
        shown_ = frame;
    } else {
        for (const gfx::Rect& r : changed)
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(shown_.Row(y) + r.left, frame.Row(y) + r.left,
                            size_t(r.Width()) * sizeof(gfx::Color));
    }
    whole_ = false;
}

} // namespace host
