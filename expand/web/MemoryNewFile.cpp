// NewFile over the module's in-memory file system, for the expansion of a missing WAV in the
// page. The Linux version's unnamed files and refusing rename do not exist there; they are not
// needed either: the module has one thread, so nothing can take the name between the check
// and the rename, and a page that closes mid-write leaves no file system behind.

#include "expand/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace expand {
namespace {
constexpr const char* kPartialMark = ".partial-";
constexpr mode_t kCreateMode = 0666;
} // namespace

NewFile::~NewFile() {
    Discard();
}

std::string NewFile::TemporaryName(const std::string& destination) {
    return destination + kPartialMark + std::to_string(::getpid());
}

int NewFile::Open(const std::string& destination, TemporaryKind /*kind*/) {
    Discard();
    destination_ = destination;
    const std::string temporary = TemporaryName(destination);
    ::unlink(temporary.c_str());
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, kCreateMode);
    if (fd_ < 0)
        return errno;
    temporary_ = temporary;
    return 0;
}

int NewFile::Publish() {
    if (fd_ < 0)
        return EBADF;
    int error = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    struct stat st;
    if (error == 0 && ::lstat(destination_.c_str(), &st) == 0)
        error = EEXIST;
    if (error == 0 && std::rename(temporary_.c_str(), destination_.c_str()) != 0)
        error = errno;
    if (error != 0)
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
