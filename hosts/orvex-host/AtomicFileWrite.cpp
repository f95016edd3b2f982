#include "hosts/orvex-host/AtomicFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// Renames `from` to `to` unless `to` exists; false with errno set otherwise.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without that rename: a hard link also refuses an existing name.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

} // namespace

std::string WriteFileAtomically(const std::string& path, std::string_view bytes, bool replace) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return "cannot create a file beside " + path + ": " + Reason(errno);
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            close(fd);
            unlink(temporary.c_str());
            return "cannot write " + temporary + ": " + Reason(error);
        }
        written += size_t(n);
    }
    // The bytes reach the disk before the name points at them.
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return "cannot write " + temporary + ": " + Reason(error);
    }
    // mkstemp makes the file private; a companion file is as readable as any other.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
    const bool moved = replace ? std::rename(temporary.c_str(), path.c_str()) == 0
                               : RenameNoReplace(temporary, path);
    if (!moved) {
        const int error = errno;
        unlink(temporary.c_str());
        if (error == EEXIST)
            return path + " exists";
        return "cannot rename " + temporary + " to " + path + ": " + Reason(error);
    }
    return {};
}

} // namespace host
