#pragma once

// The companion files of a sound as the loader of beatmaps/ takes them, from the file system:
// opened, read whole, closed.

#include "beatmaps/CompanionLoad.h"

#include <string>

namespace playback {

// The file at `path`; a file that does not open is Absent when nothing goes by its name, else
// Unreadable (the load treats both alike, the inspector tells them apart).
beatmaps::CompanionFile OpenCompanionFile(const std::string& path);

} // namespace playback
