#include "hosts/orvex-host/ScratchSounds.h"

#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {

ScratchSounds::ScratchSounds() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvex-host-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
        folder_ = pattern;
}

ScratchSounds::~ScratchSounds() {
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

HSTREAM ScratchSounds::Open(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    if (channels <= 0 || samples.empty())
        return 0;
    // Made with the first sound, so that a session without any leaves no trace.
    if (folder_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvex-host-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return 0;
        folder_ = pattern;
    }
    const std::string path = folder_ + "/sound" + std::to_string(files_++) + ".wav";
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return 0;
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    const HSTREAM stream = written ? BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0) : 0;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return stream;
}

} // namespace host
