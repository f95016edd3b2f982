/*
 * Splits paths into folder and name, clears away temporaries whose writer has died, and makes
 * scratch folders. Both public removal functions lead to RemoveStale, which scans one folder and
 * takes each name apart into head, infix and process id. A file is unlinked only when all three
 * parts fit, the process is gone and the entry is a regular file.
 */
#include "platform/shell/Temporaries.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// Signal 0 delivers nothing and only checks the process. A refusal with EPERM means that it exists
// under another user, so only ESRCH counts as gone.
bool ProcessIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the part before the slash would be empty, hence the root itself.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Removes the regular files of `folder` whose names are `prefix` (any name ending in `ending`
// when `prefix` is empty) + `infix` + the id of a process that no longer exists.
void RemoveStale(const std::string& folderPath, std::string_view prefix, std::string_view ending,
                 std::string_view infix) {
    DIR* folder = ::opendir(folderPath.c_str());
    if (folder == nullptr)
        return;
    // This descriptor belongs to `folder` and is closed by closedir.
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        // For "a.txt.tmp123" with prefix "a.txt" and infix ".tmp", `mark` is 5 and the digits
        // start at 9. Without a prefix the last infix counts, as the head may contain it too.
        const size_t mark = prefix.empty() ? name.rfind(infix) : prefix.size();
        // The length test also keeps `substr` from starting past the end of a short name.
        if (mark == std::string_view::npos || name.size() <= mark + infix.size() ||
            name.substr(mark, infix.size()) != infix)
            continue;
        const std::string_view head = name.substr(0, mark);
        if (prefix.empty() ? (head.size() < ending.size() ||
                              head.substr(head.size() - ending.size()) != ending)
                           : head != prefix)
            continue;
        const std::string_view digits = name.substr(mark + infix.size());
        pid_t pid = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The id must fill the rest of the name, so "12x" is passed over. Zero and negative
        // numbers would make kill address process groups.
        if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || pid <= 0)
            continue;
        if (pid == ::getpid() || !ProcessIsGone(pid))
            continue;
        struct stat st {};
        // Looked up relative to the open folder and without following links, so a symbolic link
        // with such a name stays.
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

} // namespace

void RemoveStaleTemporaries(const std::string& target, std::string_view infix) {
    RemoveStale(FolderOf(target), NameOf(target), {}, infix);
}

void RemoveStaleTemporariesIn(const std::string& folder, std::string_view ending,
                              std::string_view infix) {
    RemoveStale(folder, {}, ending, infix);
}

std::string MakeScratchFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the six X in `pattern` itself, which then holds the folder's real name.
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

} // namespace shell
