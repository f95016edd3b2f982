#pragma once

// The sounds of a folder as the practice window steps through them with N: every WAV, and every
// MP3 without its WAV under the WAV's name (the control expands it at the load), in the order of
// their names without the extension, so that "teentaal" comes before "teentaal-variation".

#include <string>

namespace host {

// The sound after `sound` in its folder, round to the first; of the same tala when the sound's
// name carries one and another sound has it too, so that a player moves between variations of
// one theka. `sound` itself when it is alone.
std::string NextSoundInFolder(const std::string& sound);

} // namespace host
