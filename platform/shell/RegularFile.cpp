#include "platform/shell/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

// A name that exists as something else is refused before it is opened at all, since opening
// some devices acts on them; the check after opening catches a name replaced in between.
bool ExistsAsOtherThanRegular(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return false;
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return true;
}

// Bytes as they are: a C runtime that opens files as text by default (Windows') would turn a
// line feed into two bytes on writing and stop reading at the first 0x1A.
#ifdef O_BINARY
constexpr int kAsBytes = O_BINARY;
#else
constexpr int kAsBytes = 0;
#endif

FileDescriptor OpenChecked(const std::string& path, int flags, mode_t mode) {
    if (ExistsAsOtherThanRegular(path))
        return {};
    FileDescriptor file(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | kAsBytes, mode));
    if (!file.IsOpen())
        return {};
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    // Reads and writes of a regular file never block anyway; the flag goes so that libraries
    // handed the descriptor see an ordinary one.
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

std::FILE* AsStream(FileDescriptor file, const char* mode) {
    if (!file.IsOpen())
        return nullptr;
    std::FILE* stream = ::fdopen(file.Get(), mode);
    if (stream != nullptr)
        file.Release();
    return stream;
}

} // namespace

FileDescriptor OpenRegularFile(const std::string& path) {
    return OpenChecked(path, O_RDONLY, 0);
}

FileDescriptor CreateRegularFile(const std::string& path, mode_t mode) {
    // Cut only once the file is known to be regular.
    FileDescriptor file = OpenChecked(path, O_WRONLY | O_CREAT, mode);
    if (file.IsOpen() && ::ftruncate(file.Get(), 0) != 0)
        return {};
    return file;
}

std::FILE* OpenRegularFileStream(const std::string& path) {
    return AsStream(OpenRegularFile(path), "rb");
}

std::FILE* CreateRegularFileStream(const std::string& path) {
    return AsStream(CreateRegularFile(path), "wb");
}

bool ReadRegularFile(const std::string& path, std::string& bytes, size_t limit) {
    bytes.clear();
    FileDescriptor file = OpenRegularFile(path);
    if (!file.IsOpen())
        return false;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return false;
    // Sized by what the file holds now; a file that grows meanwhile is read up to the limit.
    bytes.reserve(std::min(limit, size_t(info.st_size)));
    char buffer[16384];
    while (bytes.size() < limit) {
        const ssize_t got =
            ::read(file.Get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    return true;
}

bool WriteAll(int fd, const void* bytes, size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t put = ::write(fd, at, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that took nothing without saying why is an I/O error, not a stale errno.
            if (put == 0)
                errno = EIO;
            return false;
        }
        at += put;
        count -= size_t(put);
    }
    return true;
}

bool ReserveRoom(int fd, uint64_t bytes) {
#if defined(__linux__)
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) == 0;
#else
    (void)fd;
    (void)bytes;
    return false;
#endif
}

void GiveBackRoom(int fd, uint64_t size) {
    (void)::ftruncate(fd, off_t(size));
}

} // namespace shell
