/*
 * Judges from the environment, and after SDL has started from its driver's name, whether a window
 * can be seen.
 */
#include "hosts/orvex-host/VideoDriverCheck.h"

#include <SDL.h>
#include <cstdlib>
#include <initializer_list>
#include <strings.h>

namespace host {

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset.
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

std::string NoDisplay(const std::string& sound) {
    return "no display to show the window on; orvex-host render " + sound +
           " writes the practice to a WAV file instead";
}

bool VideoDriverShowsWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return false;
    // This comes before the list below, so that a driver such as dummy passes when it was asked
    // for by name.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && ::strcasecmp(asked, driver) == 0)
        return true;
    for (const char* nowhere : {"offscreen", "dummy", "evdev"})
        if (::strcasecmp(driver, nowhere) == 0)
            return false;
    return true;
}

} // namespace host
