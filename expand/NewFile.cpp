#include "expand/NewFile.h"

#include "platform/shell/Temporaries.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace expand {

namespace {

constexpr const char* kPartialMark = NewFile::kTemporaryInfix;
// Modes as the C library's fopen creates files: what the umask leaves of read and write for all.
constexpr mode_t kCreateMode = 0666;

bool UnnamedUnsupported(int error) {
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
    return error == EOPNOTSUPP || error == EISDIR;
}

} // namespace

NewFile::~NewFile() {
    Discard();
}

std::string NewFile::TemporaryName(const std::string& destination) {
    return destination + kPartialMark + std::to_string(::getpid());
}

int NewFile::Open(const std::string& destination, TemporaryKind kind) {
    Discard();
    destination_ = destination;
    if (kind == TemporaryKind::Unnamed) {
        fd_ = ::open(shell::FolderOf(destination).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                     kCreateMode);
        if (fd_ >= 0)
            return 0;
        if (!UnnamedUnsupported(errno))
            return errno;
    }
    shell::RemoveStaleTemporaries(destination, kPartialMark);
    const std::string temporary = TemporaryName(destination);
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 kCreateMode);
    if (fd_ < 0)
        return errno;
    temporary_ = temporary;
    return 0;
}

int NewFile::Publish() {
    if (fd_ < 0)
        return EBADF;
    int error = 0;
    if (temporary_.empty()) {
        // Linking an unnamed file by its descriptor needs a privilege; through /proc it needs
        // only the folder's write permission.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, destination_.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            error = errno;
            if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
                error = ::linkat(fd_, "", AT_FDCWD, destination_.c_str(), AT_EMPTY_PATH) == 0
                            ? 0
                            : errno;
        }
        ::close(fd_);
        fd_ = -1;
        return error;
    }
    if (::close(fd_) != 0)
        error = errno;
    fd_ = -1;
    bool renamed = false;
    if (error == 0) {
        renamed = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, destination_.c_str(),
                              RENAME_NOREPLACE) == 0;
        error = renamed ? 0 : errno;
        // A file system without the refusing rename still refuses an existing name to link.
        if (error == EINVAL || error == ENOSYS)
            error = ::link(temporary_.c_str(), destination_.c_str()) == 0 ? 0 : errno;
    }
    if (!renamed)
        ::unlink(temporary_.c_str());
    temporary_.clear();
    return error;
}

void NewFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace expand
