#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio::detail {

// The default output device on Windows through waveOut: 16-bit stereo at the requested rate
// (the system's mixer converts to the device's), four blocks queued, refilled by a thread of
// its own as the device hands each back through an event. The mixing thread is that thread.
// The system's types stay in the source: the engine's own DWORD is not the system's.
class WaveOutOutput {
public:
    using RenderFn = void (*)(void* user, int16_t* out, size_t frames);

    WaveOutOutput();
    ~WaveOutOutput();
    WaveOutOutput(const WaveOutOutput&) = delete;
    WaveOutOutput& operator=(const WaveOutOutput&) = delete;

    // Opens the device paused; false when no device could be opened.
    bool Open(uint32_t rate, RenderFn render, void* user);
    void Start();
    // No render call is running or will run once this returns.
    void Close();
    uint32_t BlockFrames() const { return blockFrames_; }
    uint32_t Rate() const { return rate_; }
    static std::chrono::steady_clock::time_point BlockTime() {
        return std::chrono::steady_clock::now();
    }

private:
    struct Device;

    std::unique_ptr<Device> device_;
    uint32_t blockFrames_ = 0;
    uint32_t rate_ = 0;
};

} // namespace audio::detail
