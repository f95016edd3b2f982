/*
 * Finds the identity of an open file by asking Win32 about the handle beneath the C runtime's
 * descriptor, and gives nothing when that handle is not a plain disk file or the query fails.
 */
#include "platform/audio/win/FileIdentity.h"

#include <windows.h>

#include <io.h>

namespace audio::detail {

std::optional<FileIdentity> IdentityOfOpenFile(int fd) {
    if (fd < 0)
        return std::nullopt;
    const intptr_t handle = _get_osfhandle(fd);
    // The runtime answers -1 for a bad descriptor and -2 for a standard stream tied to no handle.
    if (handle == intptr_t(-1) || handle == intptr_t(-2))
        return std::nullopt;
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    // Widened before the shift: halves 1 and 2 make 0x100000002.
    identity.inode = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    identity.size = int64_t(uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    identity.modifiedNs = int64_t(uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 |
                                  info.ftLastWriteTime.dwLowDateTime) *
                          100;
    return identity;
}

} // namespace audio::detail
