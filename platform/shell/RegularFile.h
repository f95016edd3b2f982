#pragma once

// Opening the files the system reads and writes. A FIFO or a device named like one of them
// would hang an ordinary open, or its first read, for ever; so every file is opened without
// blocking and kept only when it is a regular file. Anything else is treated exactly as a file
// that does not open; errno then says EISDIR for a folder and EINVAL for any other kind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace shell {

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Hands the descriptor over to the caller, who closes it.
    int Release();
    void Close();

private:
    int fd_ = -1;
};

// An existing regular file, for reading.
FileDescriptor OpenRegularFile(const std::string& path);

// A regular file for writing: created with `mode` (less the umask) where it does not exist,
// else cut to zero length. A name that exists as anything but a regular file is not touched.
FileDescriptor CreateRegularFile(const std::string& path, mode_t mode = 0666);

// The same as byte streams, for libraries that take one; nullptr where the file does not open.
std::FILE* OpenRegularFileStream(const std::string& path);
std::FILE* CreateRegularFileStream(const std::string& path);

// The first `limit` bytes of a regular file (all of it by default). Returns false where the
// file does not open or a read fails.
bool ReadRegularFile(const std::string& path, std::string& bytes, size_t limit = size_t(-1));

// Writes all of `bytes`, going on after a short write; false on an error, with errno set.
bool WriteAll(int fd, const void* bytes, size_t count);

// Takes room on the disk for the first `bytes` of an open file in one piece, its size left as
// it is, so that the writes that fill it cost less; false where the system cannot (then the
// writes go on as without it). GiveBackRoom returns what lies beyond `size` again.
bool ReserveRoom(int fd, uint64_t bytes);
void GiveBackRoom(int fd, uint64_t size);

} // namespace shell
