/*
 * Splits paths at their last slash and clears away temporaries whose writers have died, taking the
 * writer's process id from the end of each file name in the target's folder.
 */
#include "platform/shell/Temporaries.h"

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

bool ProcessIsGone(pid_t pid) {
    // Signal 0 delivers nothing and only tests for the process. A refusal for lack of permission
    // means that it exists, so only ESRCH counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RemoveStaleTemporaries(const std::string& target, std::string_view infix) {
    const std::string prefix = NameOf(target) + std::string(infix);
    DIR* folder = ::opendir(FolderOf(target).c_str());
    if (folder == nullptr)
        return;
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = name.substr(prefix.size());
        pid_t pid = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The whole rest must be a positive number: with the prefix "a.txt.tmp", "a.txt.tmp12"
        // gives 12 and "a.txt.tmp12x" is skipped. To kill, zero or a negative id would mean a
        // process group.
        if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || pid <= 0)
            continue;
        if (pid == ::getpid() || !ProcessIsGone(pid))
            continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

} // namespace shell
