/*
 * Folds related Windows error codes into one errno value, so that PendingFile::Commit reports a
 * failed move in the same terms as its C runtime failures.
 */
#include "platform/shell/win/SystemError.h"

#include <windows.h>

#include <cerrno>

namespace shell {

int ErrnoOfSystemError(unsigned long error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace shell
