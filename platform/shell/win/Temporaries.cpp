// Paths and left-over temporaries on Windows: either slash separates names, and a process id is
// gone when no process of that id can be opened, or the one opened has ended.
#include "platform/shell/Temporaries.h"

#include <windows.h>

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

void RemoveStaleTemporaries(const std::string& target, std::string_view infix) {
    const std::string prefix = NameOf(target) + std::string(infix);
    const std::string folder = FolderOf(target);
    const std::string joined =
        folder.find_last_of(kSeparators) == folder.size() - 1 ? folder : folder + "\\";
    WIN32_FIND_DATAA found{};
    HANDLE listing = FindFirstFileA((joined + prefix + "*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string_view name = found.cFileName;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const std::string_view digits = name.substr(prefix.size());
        DWORD pid = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || pid == 0)
            continue;
        if (pid == GetCurrentProcessId() || !ProcessIsGone(pid))
            continue;
        DeleteFileA((joined + std::string(name)).c_str());
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
}

} // namespace shell
