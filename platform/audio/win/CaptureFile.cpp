// The capture device's WAV file on Windows, written directly (no libsndfile here): the 44-byte
// header of 16-bit stereo PCM, the frames as rendered, and the two sizes filled in at Close.
// The header's opaque tag is this backend's own record of the open file.
#include "platform/audio/CaptureFile.h"

#include "platform/shell/RegularFile.h"

#include <cstdio>
#include <cstring>

struct sf_private_tag {
    std::FILE* stream = nullptr;
    uint32_t rate = 0;
    uint64_t frames = 0;
};

namespace audio::detail {
namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kBits = 16;
constexpr uint32_t kHeaderBytes = 44;

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void WriteHeader(std::FILE* stream, uint32_t rate, uint64_t frames) {
    const uint64_t dataBytes = frames * kChannels * (kBits / 8);
    const uint32_t data =
        dataBytes > 0xFFFFFFFFu - kHeaderBytes ? 0xFFFFFFFFu - kHeaderBytes : uint32_t(dataBytes);
    uint8_t header[kHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    PutLe(header + 4, data + kHeaderBytes - 8, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2);
    PutLe(header + 22, kChannels, 2);
    PutLe(header + 24, rate, 4);
    PutLe(header + 28, rate * kChannels * (kBits / 8), 4);
    PutLe(header + 32, kChannels * (kBits / 8), 2);
    PutLe(header + 34, kBits, 2);
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, data, 4);
    std::fseek(stream, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, stream);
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
