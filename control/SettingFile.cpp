// TaalType lives in a small text file shared by every control and every run of the host.

#include "control/OrvexCtrl.h"

#include "platform/shell/AppData.h"
#include "platform/shell/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kSettingFileName = "RGSTNG.XPG";
constexpr const char* kSettingFolderName = "Tavrio";
} // namespace

std::string COrvexCtrl::SettingFilePath() {
    std::string location = shell::ModuleFolder() + kSettingFileName;
    std::string appData;
    if (shell::FindAppDataFolder(appData, false)) {
        const std::string folder = appData + "/" + kSettingFolderName;
        shell::CreateFolder(folder);
        location = folder + "/" + kSettingFileName;
    }
    return location;
}

void COrvexCtrl::ReadSetting() {
    std::string line;
    if (!shell::ReadRegularFile(SettingFilePath(), line))
        return;
    line.resize(std::min(line.size(), line.find('\n')));
    // The file follows the CR LF convention of text files.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    TaalType = line;
}

void COrvexCtrl::WriteSetting() {
    // Written beside the file and renamed over it, so a crash never leaves an empty setting.
    const std::string path = SettingFilePath();
    // Renaming would replace a file that may not be written to; such a file stays as it is.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return;
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return;
    if (exists)
        ::fchmod(fileno(file), existing.st_mode & 07777);
    const bool written = std::fwrite(TaalType.data(), 1, TaalType.size(), file) == TaalType.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return;
    }
    SetModifiedFlag();
}
