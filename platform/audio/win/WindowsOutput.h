#pragma once

#include "platform/audio/win/WaveOutOutput.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio::detail {

// The default output device on Windows: the default endpoint through WASAPI in shared mode,
// event-driven, at the device's own mix rate (the engine resamples to it; the mix format's
// channels get the stereo pair, the rest silence); where WASAPI is missing or refuses the
// endpoint, waveOut (WaveOutOutput.h). WASAPI's work runs on a thread of its own, in its own
// COM apartment, which is the mixing thread: it renders into a buffer made at Open and
// allocates nothing afterwards.
class WindowsOutput {
public:
    using RenderFn = void (*)(void* user, int16_t* out, size_t frames);

    WindowsOutput();
    ~WindowsOutput();
    WindowsOutput(const WindowsOutput&) = delete;
    WindowsOutput& operator=(const WindowsOutput&) = delete;

    // Opens the device paused; false when neither WASAPI nor waveOut could open one.
    bool Open(uint32_t rate, RenderFn render, void* user);
    void Start();
    // No render call is running or will run once this returns.
    void Close();
    uint32_t BlockFrames() const;
    uint32_t Rate() const;
    // Whether WASAPI (not waveOut) carries the sound, once open.
    bool UsesWasapi() const { return wasapi_ != nullptr; }
    static std::chrono::steady_clock::time_point BlockTime() {
        return std::chrono::steady_clock::now();
    }

private:
    struct Wasapi;

    std::unique_ptr<Wasapi> wasapi_;
    WaveOutOutput waveOut_;
};

} // namespace audio::detail
