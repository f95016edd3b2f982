#include "platform/shell/FileReplacement.h"

#include "platform/shell/PendingFile.h"
#include "platform/shell/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

bool WriteInPlace(const std::string& target, std::string_view bytes) {
    FileDescriptor file = CreateRegularFile(target);
    return file.IsOpen() && WriteAll(file.Get(), bytes.data(), bytes.size()) &&
           ::close(file.Release()) == 0;
}

} // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    const std::string target = FollowLinks(path);
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return false;
    // A replacement needs only the folder's permission; a file that may not be written stays.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    // A file with other names would keep its old content under them: it is written in place.
    if (!exists || existing.st_nlink == 1) {
        PendingFile file;
        if (file.Open(target) == 0 && file.TakeOwnerAndMode()) {
            if (!WriteAll(file.Descriptor(), bytes.data(), bytes.size()))
                return false;
            const int error = file.Commit();
            // Only a folder that forbids the replacement leaves the file to be rewritten.
            if (error != EACCES && error != EPERM)
                return error == 0;
        }
    }
    return WriteInPlace(target, bytes);
}

} // namespace shell
