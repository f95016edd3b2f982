// A folder's listing on Windows, through FindFirstFileA and FindNextFileA with the pattern
// "<folder>\<pattern>" (the system matches the extension without regard to case): the error
// codes are the system's own (ERROR_FILE_NOT_FOUND, 2, when nothing matches), and the end of
// the listing is ERROR_NO_MORE_FILES, which counts as none. Names are sorted in byte order as
// on Linux, so that both platforms expand in the same order.
#include "tools/soundexpand/FolderListing.h"

#include <windows.h>

#include <algorithm>

namespace soundexpand {

FolderListing ListFolder(const std::string& folder, const char* pattern) {
    FolderListing listing;
    WIN32_FIND_DATAA found{};
    HANDLE handle = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE) {
        listing.startError = int(GetLastError());
        return listing;
    }
    do {
        // A folder named like a sound is listed too, as the system lists it; opening it as a
        // sound then fails like any file that is no sound.
        listing.names.emplace_back(found.cFileName);
    } while (FindNextFileA(handle, &found));
    const DWORD end = GetLastError();
    FindClose(handle);
    listing.endError = end == ERROR_NO_MORE_FILES ? 0 : int(end);
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

} // namespace soundexpand
