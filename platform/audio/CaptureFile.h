#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct sf_private_tag;

namespace audio::detail {

// The capture device's WAV file: 16-bit stereo at the output rate. Writes come from the thread
// that renders, outside the engine lock; closing may come from any thread.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    bool Open(const std::string& path, uint32_t rate);
    void Write(const int16_t* frames, size_t count);
    void Close();

private:
    std::mutex mutex_;
    sf_private_tag* file_ = nullptr;
};

} // namespace audio::detail
