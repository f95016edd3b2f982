#pragma once

// The files a loaded control reads, which nothing a host writes may replace: a render or a
// recording onto its own sound would leave silence where the only copy of a recording was.

#include <string>
#include <vector>

namespace host {

// The one of `inputs` that writing `output` would replace: the same file by device and inode,
// through any name or link, or for a name not there yet the same place. Empty for none.
std::string InputAt(const std::string& output, const std::vector<std::string>& inputs);

} // namespace host
