#pragma once

// The sounds of a folder, in name order, as the practice window steps through them with N: every
// WAV, and every MP3 without its WAV under the WAV's name (the control expands it at the load).

#include <string>

namespace host {

// The sound after `sound` in its folder, round to the first; `sound` itself when it is alone.
std::string NextSoundInFolder(const std::string& sound);

} // namespace host
