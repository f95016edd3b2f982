#include "platform/shell/win/Posix.h"

#include <cstdarg>
#include <windows.h>

namespace {

// A whole-file handle behind the descriptor, or null with errno set.
HANDLE HandleOf(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == intptr_t(-1) || handle == intptr_t(-2)) {
        errno = EBADF;
        return nullptr;
    }
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED At(int64_t offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(uint64_t(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    return at;
}

constexpr size_t kMaxTransfer = 1u << 30;

// The file of a transfer at an offset; nullptr with errno set for a negative offset or a
// descriptor that names no file.
HANDLE TransferFile(int fd, int64_t offset) {
    if (offset < 0) {
        errno = EINVAL;
        return nullptr;
    }
    return HandleOf(fd);
}

} // namespace

extern "C" ssize_t orvex_pread(int fd, void* buffer, size_t count, int64_t offset) {
    HANDLE file = TransferFile(fd, offset);
    if (file == nullptr)
        return -1;
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    if (!ReadFile(file, buffer, DWORD(count < kMaxTransfer ? count : kMaxTransfer), &got, &at)) {
        // Reading at or past the end is an end, as on POSIX.
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        errno = EIO;
        return -1;
    }
    return ssize_t(got);
}

extern "C" ssize_t orvex_pwrite(int fd, const void* buffer, size_t count, int64_t offset) {
    HANDLE file = TransferFile(fd, offset);
    if (file == nullptr)
        return -1;
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    if (!WriteFile(file, buffer, DWORD(count < kMaxTransfer ? count : kMaxTransfer), &put, &at)) {
        errno = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
        return -1;
    }
    return ssize_t(put);
}

extern "C" int orvex_fstatat(int folder, const char* path, struct stat* info, int /*flags*/) {
    if (folder != AT_FDCWD) {
        errno = EINVAL;
        return -1;
    }
    return stat(path, info);
}

extern "C" int orvex_faccessat(int folder, const char* path, int mode, int /*flags*/) {
    if (folder != AT_FDCWD) {
        errno = EINVAL;
        return -1;
    }
    return access(path, mode);
}

extern "C" int orvex_fcntl(int fd, int command, ...) {
    if (HandleOf(fd) == nullptr)
        return -1;
    return command == F_GETFL || command == F_SETFL ? 0 : (errno = EINVAL, -1);
}
