/*
 * Lists the folder afresh on each call, sorts the stems and picks the one after the given sound,
 * wrapping at the end.
 */
#include "hosts/orvex-host/SoundFolder.h"

#include "hosts/orvex-host/Talas.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace host {

std::string NextSoundInFolder(const std::string& sound) {
    namespace fs = std::filesystem;
    const fs::path path(sound);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::vector<std::string> stems;
    std::error_code error;
    // A folder that cannot be read sets `error` instead of throwing, and the search goes on with
    // the stems gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        if (name.extension() == ".wav" || name.extension() == ".mp3")
            stems.push_back(name.stem().string());
    }
    std::sort(stems.begin(), stems.end());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());

    const std::string own = path.stem().string();
    const Tala* tala = TalaOfSound(sound);
    auto fits = [&](const std::string& stem) {
        return stem != own && (tala == nullptr || TalaOfSound(stem) == tala);
    };
    // `fits` holds `tala` by reference, so clearing it here widens both searches below to every
    // other stem.
    if (tala != nullptr && std::none_of(stems.begin(), stems.end(), fits))
        tala = nullptr;
    const auto at = std::upper_bound(stems.begin(), stems.end(), own);
    auto next = std::find_if(at, stems.end(), fits);
    if (next == stems.end())
        next = std::find_if(stems.begin(), at, fits);
    // The second search stops at `at`, which is the end when nothing fits: every stem is then
    // `own`, and upper_bound has passed it.
    if (next == stems.end())
        return sound;
    const std::string file = *next + ".wav";
    return path.has_parent_path() ? (path.parent_path() / file).string() : file;
}

} // namespace host
