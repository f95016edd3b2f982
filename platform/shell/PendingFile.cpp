#include "platform/shell/PendingFile.h"

#include "platform/shell/Temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace shell {

namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinkHops = 40;
// A temporary is named after its file, this and the writer's process id.
constexpr std::string_view kTemporaryInfix = ".tmp";
// As the C library's fopen creates files: what the umask leaves of read and write for all.
constexpr mode_t kCreateMode = 0666;

// Whether a named temporary may succeed where an unnamed one failed: not for a folder that is
// missing, may not be written or is full. EISDIR comes from a kernel without O_TMPFILE,
// EOPNOTSUPP from a file system without it; others (EINVAL) from file systems that refuse the
// flag in their own way.
bool UnnamedUnsupported(int error) {
    return error != ENOENT && error != ENOTDIR && error != EACCES && error != EPERM &&
           error != EROFS && error != ENOSPC && error != EDQUOT && error != ELOOP;
}

std::string TemporaryOf(const std::string& target) {
    return target + std::string(kTemporaryInfix) + std::to_string(::getpid());
}

FileDescriptor CreateNamed(const std::string& temporary) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor file(::open(temporary.c_str(), flags, kCreateMode));
    // Left by an earlier process with this id, since every writer removes its own.
    if (!file.IsOpen() && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        file = FileDescriptor(::open(temporary.c_str(), flags, kCreateMode));
    return file;
}

// Gives an unnamed file a name; `ours`: one of this process's temporaries, which may be left
// by an earlier process of the same id. Linking by descriptor needs a privilege; through /proc
// it needs only the folder's write permission.
int Name(int fd, const std::string& name, bool ours) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        if (!ours || errno != EEXIST || ::unlink(name.c_str()) != 0)
            break;
    }
    return errno;
}

// Renames `from` to `to` unless `to` exists; false with errno set otherwise.
bool RenameUnlessTaken(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE // not in every C library (the page's has none)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // File systems without that rename: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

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
    return path;
}

PendingFile::~PendingFile() {
    Discard();
}

int PendingFile::Open(const std::string& destination) {
    Discard();
    target_ = FollowLinks(destination);
    exists_ = ::lstat(target_.c_str(), &existing_) == 0;
    if (exists_ && S_ISLNK(existing_.st_mode))
        return ELOOP;
    if (exists_ && !S_ISREG(existing_.st_mode))
        return S_ISDIR(existing_.st_mode) ? EISDIR : EINVAL;
    // A writer killed between naming its file and renaming it leaves a named temporary too.
    RemoveStaleTemporaries(target_, kTemporaryInfix);
    file_ = FileDescriptor(
        ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kCreateMode));
    if (file_.IsOpen())
        return 0;
    if (!UnnamedUnsupported(errno))
        return errno;
    const std::string temporary = TemporaryOf(target_);
    file_ = CreateNamed(temporary);
    if (!file_.IsOpen())
        return errno;
    temporary_ = temporary;
    return 0;
}

bool PendingFile::TakeOwnerAndMode() {
    if (!exists_)
        return true;
    struct stat mine {};
    if (::fstat(file_.Get(), &mine) != 0)
        return false;
    // The mode is taken even where the owner cannot be.
    const bool owner = (mine.st_uid == existing_.st_uid && mine.st_gid == existing_.st_gid) ||
                       ::fchown(file_.Get(), existing_.st_uid, existing_.st_gid) == 0;
    const bool mode = ::fchmod(file_.Get(), existing_.st_mode & 07777) == 0;
    return owner && mode;
}

int PendingFile::Commit(bool sync, bool keepExisting) {
    const int error = PutInPlace(sync, keepExisting);
    if (error != 0)
        Discard();
    return error;
}

int PendingFile::PutInPlace(bool sync, bool keepExisting) {
    if (!file_.IsOpen())
        return EBADF;
    if (sync && ::fsync(file_.Get()) != 0)
        return errno;
    if (keepExisting && temporary_.empty()) {
        // A link refuses an existing name by itself.
        if (const int error = Name(file_.Get(), target_, false); error != 0)
            return error;
        return ::close(file_.Release()) == 0 ? 0 : errno;
    }
    if (temporary_.empty()) {
        const std::string temporary = TemporaryOf(target_);
        if (const int error = Name(file_.Get(), temporary, true); error != 0)
            return error;
        temporary_ = temporary;
    }
    // The close reports what a file system writes late (a full disk on a network share).
    if (::close(file_.Release()) != 0)
        return errno;
    // Fails where the folder forbids replacing another user's file (a sticky folder).
    if (keepExisting ? !RenameUnlessTaken(temporary_, target_)
                     : ::rename(temporary_.c_str(), target_.c_str()) != 0)
        return errno;
    temporary_.clear();
    if (sync) {
        FileDescriptor folder(
            ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.IsOpen())
            ::fsync(folder.Get());
    }
    return 0;
}

void PendingFile::Discard() {
    file_.Close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace shell
