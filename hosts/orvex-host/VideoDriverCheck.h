#pragma once

// Where there is no display, SDL falls back on its own to a video driver that draws nowhere: a
// window would then play for ever with nothing shown. This tells that case apart from one in
// which such a driver was asked for (SDL_VIDEODRIVER), as tests and screen recorders do.

#include <string>

namespace host {

// Before SDL_Init: the environment names a display, or a video driver.
bool DisplayNamed();

// What `play` says when it has no display, for `sound`.
std::string NoDisplay(const std::string& sound);

// After SDL_Init: the video driver in use shows windows, or was asked for by name.
bool VideoDriverShowsWindows();

} // namespace host
