#include "platform/shell/FileReplacement.h"

#include "platform/shell/RegularFile.h"
#include "platform/shell/Temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinkHops = 40;
// A temporary is named after its file, this and the writer's process id.
constexpr std::string_view kTemporaryInfix = ".tmp";

// The file a chain of symbolic links ends at; where the last link dangles, the name it gives,
// so that the file is made there.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target.string() : FolderOf(path) + "/" + target.string();
    }
    return path; // still a link: a loop, refused by the caller
}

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

// NoTemporary: no temporary file could be made this way; NoReplacement: one was, but it
// cannot take the old file's place (its owner, or the folder's rules, forbid it).
enum class Outcome { Written, NoTemporary, NoReplacement, Failed };

// An unnamed file in `folder`, or none where the file system has no such files.
FileDescriptor CreateUnnamed(const std::string& folder) {
    return FileDescriptor(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
}

FileDescriptor CreateNamed(const std::string& temporary) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor file(::open(temporary.c_str(), flags, 0666));
    // Left by an earlier process with this id, since every writer removes its own.
    if (!file.IsOpen() && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        file = FileDescriptor(::open(temporary.c_str(), flags, 0666));
    return file;
}

// Gives an unnamed file the temporary's name.
bool Name(int fd, const std::string& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    return errno == EEXIST && ::unlink(temporary.c_str()) == 0 &&
           ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

Outcome Replace(const std::string& target, const struct stat* existing, std::string_view bytes,
                bool unnamed) {
    const std::string temporary =
        target + std::string(kTemporaryInfix) + std::to_string(::getpid());
    FileDescriptor file = unnamed ? CreateUnnamed(FolderOf(target)) : CreateNamed(temporary);
    if (!file.IsOpen())
        return Outcome::NoTemporary;
    bool named = !unnamed;
    const auto giveUp = [&](Outcome outcome) {
        if (named)
            ::unlink(temporary.c_str());
        return outcome;
    };
    if (existing != nullptr && !TakeOwnerAndMode(file.Get(), *existing))
        return giveUp(Outcome::NoReplacement);
    if (!WriteAll(file.Get(), bytes.data(), bytes.size()))
        return giveUp(Outcome::Failed);
    if (unnamed) {
        if (!Name(file.Get(), temporary))
            return Outcome::NoTemporary;
        named = true;
    }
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
    const std::string target = FollowLinks(path);
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return false;
    // A replacement needs only the folder's permission; a file that may not be written stays.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    RemoveStaleTemporaries(target, kTemporaryInfix);
    // A file with other names would keep its old content under them: it is written in place.
    if (!exists || existing.st_nlink == 1) {
        Outcome outcome = Replace(target, exists ? &existing : nullptr, bytes, true);
        if (outcome == Outcome::NoTemporary)
            outcome = Replace(target, exists ? &existing : nullptr, bytes, false);
        if (outcome == Outcome::Written)
            return true;
        if (outcome == Outcome::Failed)
            return false;
    }
    return WriteInPlace(target, bytes);
}

} // namespace shell
