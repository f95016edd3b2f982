#pragma once

// The files of one folder whose names match a wildcard pattern such as "*.mp3", the extension
// without regard to case, sorted by name in byte order so that runs are reproducible.

#include <string>
#include <vector>

namespace soundexpand {

struct FolderListing {
    // errno when the listing could not be started; ENOENT too when no name matches.
    int startError = 0;
    // errno when reading the folder failed part way; 0 when the listing simply ended. The
    // names read until then are listed.
    int endError = 0;
    std::vector<std::string> names;
};

FolderListing ListFolder(const std::string& folder, const char* pattern);

} // namespace soundexpand
