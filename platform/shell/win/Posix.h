#pragma once

// The few POSIX file calls the shared code makes, over the Windows C runtime's descriptors,
// so that the folders build unchanged: positioned reads and writes, the *at forms relative to
// the current folder only, and the open flags Windows has no use for. Every build of a shared
// file for Windows includes this first (cmake/Windows.cmake).

#ifdef __cplusplus
#include <cerrno>
#include <cstdint>
#else
#include <errno.h>
#include <stdint.h>
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Windows opens nothing that blocks, has no controlling terminals, and gives no descriptor to
// a child unless asked; its links are not followed by open.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_EACCESS 0x200
#define F_GETFL 3
#define F_SETFL 4

#ifdef __cplusplus
extern "C" {
#endif
// Reads or writes at `offset` without moving the descriptor's position, so two threads may read
// one descriptor at once, as pread allows.
ssize_t orvex_pread(int fd, void* buffer, size_t count, int64_t offset);
ssize_t orvex_pwrite(int fd, const void* buffer, size_t count, int64_t offset);
// Only AT_FDCWD as the folder; the flags are taken as given.
int orvex_fstatat(int folder, const char* path, struct stat* info, int flags);
int orvex_faccessat(int folder, const char* path, int mode, int flags);
// Descriptor flags: none kept, none needed.
int orvex_fcntl(int fd, int command, ...);
#ifdef __cplusplus
}
#endif

#define pread orvex_pread
#define pwrite orvex_pwrite
#define fstatat orvex_fstatat
#define faccessat orvex_faccessat
#define fcntl orvex_fcntl
