// The capture device's WAV file on Windows, written directly (no libsndfile here): the 44-byte
// header of 16-bit stereo PCM, the frames as rendered, and the two sizes filled in at Close.
// The header's opaque tag is this backend's own record of the open file.
#include "platform/audio/CaptureFile.h"

#include "platform/audio/WavLayout.h"

#include "platform/shell/RegularFile.h"

#include <cstdio>

struct sf_private_tag {
    std::FILE* stream = nullptr;
    uint32_t rate = 0;
    uint64_t frames = 0;
};

namespace audio::detail {
namespace {

constexpr uint16_t kChannels = 2;

void WriteHeader(std::FILE* stream, uint32_t rate, uint64_t frames) {
    const auto header = PcmWavHeader(rate, kChannels, frames);
    std::fseek(stream, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), stream);
}

} // namespace

CaptureFile::~CaptureFile() {
    Close();
}

bool CaptureFile::Open(const std::string& path, uint32_t rate) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::FILE* stream = shell::CreateRegularFileStream(path);
    if (stream == nullptr)
        return false;
    WriteHeader(stream, rate, 0);
    file_ = new sf_private_tag{stream, rate, 0};
    return true;
}

void CaptureFile::Write(const int16_t* frames, size_t count) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (file_ == nullptr)
        return;
    // Little-endian samples, as the machine holds them.
    file_->frames += std::fwrite(frames, kChannels * sizeof(int16_t), count, file_->stream);
}

void CaptureFile::Close() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (file_ == nullptr)
        return;
    WriteHeader(file_->stream, file_->rate, file_->frames);
    std::fclose(file_->stream);
    delete file_;
    file_ = nullptr;
}

} // namespace audio::detail
