#pragma once

// The console program's variant of the expansion: messages printed rather than shown, no gain
// step, no length members; the library's version was tested once by the program.

#include "expand/SoundExpansion.h"

#include <string>

namespace soundexpand {

// name.mp3 becomes name.wav: the last three characters of the path are replaced.
std::string WavPathOf(const std::string& source);

// Expands `source` into WavPathOf(source); what it prints is appended to `printed`.
expand::Outcome ExpandForTool(const std::string& source, std::string& printed);

} // namespace soundexpand
