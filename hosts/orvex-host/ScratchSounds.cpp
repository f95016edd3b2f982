#include "hosts/orvex-host/ScratchSounds.h"

#include "hosts/orvex-host/RecordingFile.h"
#include "platform/shell/Temporaries.h"

#include <filesystem>
#include <system_error>

namespace host {

namespace {
constexpr const char* kFolderPrefix = "orvex-host-";
} // namespace

ScratchSounds::ScratchSounds() : folder_(shell::MakeScratchFolder(kFolderPrefix)) {}

ScratchSounds::~ScratchSounds() {
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

HSTREAM ScratchSounds::Open(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    if (channels <= 0 || samples.empty())
        return 0;
    // Made with the first sound, so that a session without any leaves no trace.
    if (folder_.empty() && (folder_ = shell::MakeScratchFolder(kFolderPrefix)).empty())
        return 0;
    const std::string path = folder_ + "/sound" + std::to_string(files_++) + ".wav";
    RecordingFile file;
    std::string error;
    if (!file.Open(path, int(rate), error, channels))
        return 0;
    file.Write(samples.data(), samples.size() / size_t(channels));
    const bool written = file.Finish(error);
    const HSTREAM stream = written ? BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0) : 0;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return stream;
}

} // namespace host
