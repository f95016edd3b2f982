#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace audio::detail {

// The default output device through SDL2's audio (PipeWire, PulseAudio, ALSA, or whatever
// SDL_AUDIODRIVER names): 16-bit stereo at the device's own rate (the requested one where the
// device takes it), pulled by SDL's own thread.
class SdlOutput {
public:
    // Called on SDL's audio thread for every block it needs.
    using RenderFn = void (*)(void* user, int16_t* out, size_t frames);

    SdlOutput() = default;
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Opens the device paused; false when no device could be opened.
    bool Open(uint32_t rate, RenderFn render, void* user);
    void Start();
    // Stops SDL's thread; no render call is running or will run once this returns. SDL's audio
    // is let go with it (and any thread it keeps to watch for devices).
    void Close();
    // Opens the device closed last again, started, at the rate and block size it ran at, with
    // no change allowed (should the device now differ, SDL converts behind it): the engine's mix
    // and clock go on as before. False when it cannot be opened.
    bool Reopen();
    uint32_t BlockFrames() const { return blockFrames_; }
    // The rate the device runs at, once open.
    uint32_t Rate() const { return rate_; }
    // Called in the render callback: the moment the block being rendered was asked for.
    static std::chrono::steady_clock::time_point BlockTime() {
        return std::chrono::steady_clock::now();
    }

private:
    bool OpenDevice(uint32_t rate, uint32_t blockFrames, int allowedChanges);
    static void Callback(void* self, unsigned char* stream, int bytes);

    uint32_t device_ = 0;
    uint32_t blockFrames_ = 0;
    uint32_t rate_ = 0;
    RenderFn render_ = nullptr;
    void* user_ = nullptr;
};

} // namespace audio::detail
