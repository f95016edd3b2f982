#include "platform/shell/FileReplacement.h"

#include "platform/shell/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// A temporary is named after its file, this and the writer's process id.
constexpr std::string_view kTemporaryInfix = ".tmp";

// The new file must look like the old one to everyone who shares it.
bool TakeOwnerAndMode(int fd, const struct stat& existing) {
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return false;
    if ((mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        return false;
    return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

// NoTemporary: no temporary file could be made; NoReplacement: one was, but it cannot take the
// old file's place (its owner, or the folder's rules, forbid it).
enum class Outcome { Written, NoTemporary, NoReplacement, Failed };

FileDescriptor CreateNamed(const std::string& temporary) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor file(::open(temporary.c_str(), flags, 0666));
    // Left by an earlier process with this id, since every writer removes its own.
    if (!file.IsOpen() && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        file = FileDescriptor(::open(temporary.c_str(), flags, 0666));
    return file;
}

Outcome Replace(const std::string& target, const struct stat* existing, std::string_view bytes) {
    const std::string temporary =
        target + std::string(kTemporaryInfix) + std::to_string(::getpid());
    FileDescriptor file = CreateNamed(temporary);
    if (!file.IsOpen())
        return Outcome::NoTemporary;
    const auto giveUp = [&](Outcome outcome) {
        ::unlink(temporary.c_str());
        return outcome;
    };
    if (existing != nullptr && !TakeOwnerAndMode(file.Get(), *existing))
        return giveUp(Outcome::NoReplacement);
    if (!WriteAll(file.Get(), bytes.data(), bytes.size()))
        return giveUp(Outcome::Failed);
    if (::close(file.Release()) != 0)
        return giveUp(Outcome::Failed);
    // Fails where the folder forbids replacing another user's file (a sticky folder).
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return giveUp(Outcome::NoReplacement);
    return Outcome::Written;
}

bool WriteInPlace(const std::string& target, std::string_view bytes) {
    FileDescriptor file = CreateRegularFile(target);
    return file.IsOpen() && WriteAll(file.Get(), bytes.data(), bytes.size()) &&
           ::close(file.Release()) == 0;
}

} // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    const std::string& target = path;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return false;
    // A replacement needs only the folder's permission; a file that may not be written stays.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    // A file with other names would keep its old content under them: it is written in place.
    if (!exists || existing.st_nlink == 1) {
        const Outcome outcome = Replace(target, exists ? &existing : nullptr, bytes);
        if (outcome == Outcome::Written)
            return true;
        if (outcome == Outcome::Failed)
            return false;
    }
    return WriteInPlace(target, bytes);
}

} // namespace shell
