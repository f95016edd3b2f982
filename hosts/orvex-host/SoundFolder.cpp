#include "hosts/orvex-host/SoundFolder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace host {

std::string NextSoundInFolder(const std::string& sound) {
    namespace fs = std::filesystem;
    const fs::path path(sound);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        const std::string extension = name.extension().string();
        if (extension == ".wav" || extension == ".mp3")
            names.insert(fs::path(name).replace_extension(".wav").string());
    }
    const std::string own = path.filename().string();
    if (names.empty())
        return sound;
    auto next = names.upper_bound(own);
    if (next == names.end())
        next = names.begin();
    return path.has_parent_path() ? (path.parent_path() / *next).string() : *next;
}

} // namespace host
