/*
 * Turns samples in memory into BASS streams by way of a short-lived WAV file. Open makes the
 * folder once, writes a numbered file, opens it and deletes it; the destructor removes the folder.
 */
#include "hosts/orvex-host/ScratchSounds.h"

#include "platform/audio/WavLayout.h"
#include "platform/shell/RegularFile.h"
#include "platform/shell/Temporaries.h"

#include <filesystem>
#include <system_error>

namespace host {

ScratchSounds::~ScratchSounds() {
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

HSTREAM ScratchSounds::Open(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    if (channels <= 0 || samples.empty())
        return 0;
    // Made with the first sound, so that a session without any leaves no trace.
    if (folder_.empty() && (folder_ = shell::MakeScratchFolder("orvex-host-")).empty())
        return 0;
    const std::string path = folder_ + "/sound" + std::to_string(files_++) + ".wav";
    // A partial frame at the end is dropped; header and data both count from `frames`, so they
    // agree.
    const size_t frames = samples.size() / size_t(channels);
    const auto header = audio::PcmWavHeader(rate, uint16_t(channels), frames);
    bool written = false;
    if (shell::FileDescriptor file = shell::CreateRegularFile(path); file.IsOpen())
        // Little-endian samples, as the machine holds them.
        written = shell::WriteAll(file.Get(), header.data(), header.size()) &&
                  shell::WriteAll(file.Get(), samples.data(),
                                  frames * size_t(channels) * sizeof(int16_t));
    // A failed write skips the opening and gives 0, but the file is removed either way.
    const HSTREAM stream = written ? BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0) : 0;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return stream;
}

} // namespace host
