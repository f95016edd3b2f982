// TaalType lives in a small text file shared by every control and every run of the host.

#include "control/OrvexCtrl.h"

#include "platform/shell/AppData.h"
#include "platform/shell/FileReplacement.h"
#include "platform/shell/RegularFile.h"

#include <algorithm>

namespace {
constexpr const char* kSettingFileName = "RGSTNG.XPG";
constexpr const char* kSettingFolderName = "Tavrio";
// Far beyond any rhythm-cycle name; a first line that runs on is cut here, as later lines are.
constexpr size_t kMaxValueBytes = 4096;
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
    if (!shell::ReadRegularFile(SettingFilePath(), line, kMaxValueBytes))
        return;
    line.resize(std::min(line.size(), line.find('\n')));
    // The file follows the CR LF convention of text files.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    TaalType = line;
}

void COrvexCtrl::WriteSetting() {
    // The control is marked modified only when the file took the value.
    if (shell::ReplaceFileContents(SettingFilePath(), TaalType))
        SetModifiedFlag();
}
