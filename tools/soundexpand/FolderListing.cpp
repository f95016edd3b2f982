#include "tools/soundexpand/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>

namespace soundexpand {

FolderListing ListFolder(const std::string& folder, const char* pattern) {
    FolderListing listing;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        listing.startError = errno;
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            listing.endError = errno;
            break;
        }
        // A leading dot is an ordinary character here, as in the listing this was made for.
        if (::fnmatch(pattern, entry->d_name, FNM_CASEFOLD) == 0)
            listing.names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(listing.names.begin(), listing.names.end());
    if (listing.names.empty() && listing.endError == 0)
        listing.startError = ENOENT;
    return listing;
}

} // namespace soundexpand
