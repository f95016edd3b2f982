/*
 * Looks up the user's data folder in the environment and the module's own folder through the
 * dynamic loader, and makes folders on request, keeping no state between calls.
 */
#include "platform/shell/AppData.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace shell {

bool FindAppDataFolder(std::string& path, bool /*currentUser*/) {
    // An empty or relative value is passed over, so the result is always an absolute path.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        path = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        path = std::string(home) + "/.local/share";
    } else {
        return false;
    }
    // "/data//" becomes "/data", while a lone "/" is kept whole.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return true;
}

std::string ModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) != 0 && info.dli_fname != nullptr) {
        std::string file = info.dli_fname;
        auto slash = file.rfind('/');
        if (slash != std::string::npos)
            return file.substr(0, slash + 1);
    }
    return "./";
}

void CreateFolder(const std::string& path) {
    // A fresh account may not have its data folder yet; it is made along the way.
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
}

} // namespace shell
