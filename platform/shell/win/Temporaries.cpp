// Paths and left-over temporaries on Windows: either slash separates names, and a process id is
// gone when no process of that id can be opened, or the one opened has ended.
#include "platform/shell/Temporaries.h"

#include <windows.h>

#include <atomic>
#include <cctype>
#include <charconv>

namespace shell {
namespace {

constexpr const char* kSeparators = "\\/";

bool ProcessIsGone(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of(kSeparators);
    if (separator == std::string::npos)
        return ".";
    // "C:\name" lies in "C:\", "\name" in "\".
    if (separator == 0 || (separator == 2 && path[1] == ':'))
        return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string NameOf(const std::string& path) {
    const size_t separator = path.find_last_of(kSeparators);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

namespace {

// Removes the regular files of `folder` matching `pattern` that are "<name><infix><pid>" for a
// process that is gone, where `wanted` accepts <name>.
template <class Wanted>
void RemoveStale(const std::string& folder, const std::string& pattern, std::string_view infix,
                 Wanted wanted) {
    const std::string joined =
        folder.find_last_of(kSeparators) == folder.size() - 1 ? folder : folder + "\\";
    WIN32_FIND_DATAA found{};
    HANDLE listing = FindFirstFileA((joined + pattern).c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string_view name = found.cFileName;
        const size_t at = name.rfind(infix);
        if (at == std::string_view::npos || at == 0 || !wanted(name.substr(0, at)) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const std::string_view digits = name.substr(at + infix.size());
        DWORD pid = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (digits.empty() || parsed.ec != std::errc() ||
            parsed.ptr != digits.data() + digits.size() || pid == 0)
            continue;
        if (pid == GetCurrentProcessId() || !ProcessIsGone(pid))
            continue;
        DeleteFileA((joined + std::string(name)).c_str());
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
}

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size())
        return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) !=
            std::tolower(static_cast<unsigned char>(ending[i])))
            return false;
    return true;
}

} // namespace

void RemoveStaleTemporaries(const std::string& target, std::string_view infix) {
    const std::string name = NameOf(target);
    RemoveStale(FolderOf(target), name + std::string(infix) + "*", infix,
                [&name](std::string_view base) { return base == name; });
}

void RemoveStaleTemporariesIn(const std::string& folder, std::string_view ending,
                              std::string_view infix) {
    // The system matches names without regard to case, as the file system does.
    RemoveStale(folder, "*" + std::string(infix) + "*", infix,
                [ending](std::string_view base) { return EndsWithNoCase(base, ending); });
}

std::string MakeScratchFolder(const std::string& prefix) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH)
        return {};
    // The process id and a count make the name; one taken (by an earlier process of this id)
    // is passed over.
    static std::atomic<unsigned> next{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = std::string(folder, length) + prefix +
                                 std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(next++);
        if (CreateDirectoryA(path.c_str(), nullptr))
            return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

} // namespace shell
