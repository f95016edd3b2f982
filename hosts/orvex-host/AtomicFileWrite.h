#pragma once

// Writing a file so that readers see either the old file or the whole new one, never a part:
// the bytes go to an unnamed file beside it, which is then put into place.

#include <string>
#include <string_view>

namespace host {

// Writes `bytes` to `path`. An existing file at `path` is left as it is unless `replace`
// (also when one appears while writing). Returns what went wrong, empty on success; on failure
// no temporary file is left behind.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes, bool replace);

} // namespace host
