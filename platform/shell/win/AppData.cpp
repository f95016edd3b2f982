// The application-data folder on Windows: the one all users share (FOLDERID_ProgramData, what
// CSIDL_COMMON_APPDATA names), or the current user's roaming one (FOLDERID_RoamingAppData) when
// asked. Paths are in the ANSI code page, as every narrow path of the shared code is.
#include "platform/shell/AppData.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace shell {
namespace {

std::string Narrow(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string text(size_t(bytes - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    return text;
}

} // namespace

bool FindAppDataFolder(std::string& path, bool currentUser) {
    PWSTR folder = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(
        currentUser ? FOLDERID_RoamingAppData : FOLDERID_ProgramData, 0, nullptr, &folder);
    // The shell's allocator frees the path in every case.
    const std::string found = SUCCEEDED(hr) && folder ? Narrow(folder) : std::string();
    CoTaskMemFree(folder);
    if (found.empty())
        return false;
    path = found;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return true;
}

std::string ModuleFolder() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ModuleFolder), &module))
        return ".\\";
    char file[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameA(module, file, DWORD(sizeof file));
    if (length == 0 || length >= sizeof file)
        return ".\\";
    std::string path(file, length);
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? ".\\" : path.substr(0, separator + 1);
}

void CreateFolder(const std::string& path) {
    // The parents too; an error (the folder existing already, among others) is ignored.
    for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

} // namespace shell
