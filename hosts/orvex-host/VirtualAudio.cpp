#include "hosts/orvex-host/VirtualAudio.h"

#include "platform/audio/OutputDevice.h"
#include "platform/shell/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>

namespace host {

namespace {
constexpr size_t kBlockFrames = 4096;
constexpr int kOutputChannels = 2;
constexpr uint32_t kDefaultRecordRate = 44100;

// Worded as libsndfile words the errors of its own open, which this one replaces.
std::string OpenError() {
    if (errno == EINVAL)
        return "not a regular file";
    return std::string("System error : ") + std::strerror(errno) + ".";
}
} // namespace

struct VirtualAudio::Recording {
    SNDFILE* file = nullptr;
    ~Recording() {
        if (file != nullptr)
            sf_close(file);
    }
};

VirtualAudio::VirtualAudio() : block_(kBlockFrames * kOutputChannels) {
    audio::SelectOutput(audio::OutputKind::Offline);
}

VirtualAudio::~VirtualAudio() = default;

void VirtualAudio::Advance(uint64_t fromMs, uint64_t toMs) {
    const uint32_t rate = audio::OutputRate();
    if (rate != rate_) {
        // Opened, closed or reopened since the last stretch: count from here.
        rate_ = rate;
        epochMs_ = fromMs;
        framesMixed_ = 0;
    }
    if (rate_ == 0 || toMs <= epochMs_)
        return;
    const uint64_t target = (toMs - epochMs_) * rate_ / 1000;
    while (framesMixed_ < target) {
        const size_t want = size_t(std::min<uint64_t>(target - framesMixed_, kBlockFrames));
        const size_t got = audio::RenderOutput(block_.data(), want);
        if (got == 0)
            break;
        framesMixed_ += got;
        if (recording_)
            sf_writef_short(recording_->file, block_.data(), sf_count_t(got));
    }
}

bool VirtualAudio::Record(const std::string& path, std::string& error) {
    recording_.reset();
    SF_INFO info{};
    info.samplerate = int(audio::OutputRate() != 0 ? audio::OutputRate() : kDefaultRecordRate);
    info.channels = kOutputChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    auto recording = std::make_unique<Recording>();
    shell::FileDescriptor fd = shell::CreateRegularFile(path);
    if (!fd.IsOpen()) {
        error = "cannot record to " + path + ": " + OpenError();
        return false;
    }
    // libsndfile gets a duplicate, which it closes with the file and also when the open fails
    // (1.2.0 closes what it is given then, whatever it was told); `fd` is closed here alone.
    const int own = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0);
    recording->file = own < 0 ? nullptr : sf_open_fd(own, SFM_WRITE, &info, SF_TRUE);
    if (recording->file == nullptr) {
        error = "cannot record to " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    recording_ = std::move(recording);
    return true;
}

void VirtualAudio::StopRecording() {
    recording_.reset();
}

} // namespace host
