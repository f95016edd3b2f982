#pragma once

#include "platform/audio/SoundCache.h"

#include <optional>

namespace audio::detail {

// A file's identity on Windows: its volume's serial number, its file index on that volume, its
// size and its last write time (100 ns steps), from the open descriptor; nothing for a
// descriptor that is not a regular disk file. The C runtime's stat has no file index.
std::optional<FileIdentity> IdentityOfOpenFile(int fd);

} // namespace audio::detail
