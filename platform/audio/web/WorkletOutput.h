#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace audio::detail {

// The default output device in the browser: the page's AudioWorklet. The module runs inside the
// worklet's global scope, so the worklet's thread is the mixing thread: every process() call
// asks for one render quantum (128 frames) through RenderQuantum, which runs the engine's
// render callback straight into the caller's two planes of floats, the form the worklet's
// outputs take (no 16-bit block between mix and planes). Nothing is allocated, locked against
// another thread or waited on there: the build has no threads, and the control's own calls
// (messages from the page, timer ticks) run on the same thread between two process() calls.
//
// Module memory is not shared with the worklet: the control itself lives in the worklet with
// the engine, and the page's element mirrors it through the worklet's port. Sharing would need
// a cross-origin-isolated page (COOP and COEP headers wherever the element is embedded) and a
// threaded build in which the mixer takes the engine's lock against the page's calls; here
// there is one thread and nothing to wait on (web/worklet.js holds the page's side).
//
// The device runs at the audio context's rate, told once by SetContextRate before BASS_Init.
class WorkletOutput {
public:
    using RenderFn = void (*)(void* user, float* left, float* right, size_t frames);
    static constexpr uint32_t kQuantumFrames = 128;

    WorkletOutput() = default;
    ~WorkletOutput();
    WorkletOutput(const WorkletOutput&) = delete;
    WorkletOutput& operator=(const WorkletOutput&) = delete;

    // Always opens: the worklet that pulls the mix exists as soon as the module does.
    bool Open(uint32_t rate, RenderFn render, void* user);
    void Start();
    // Once this returns, RenderQuantum renders silence.
    void Close();
    uint32_t BlockFrames() const { return kQuantumFrames; }
    uint32_t Rate() const { return rate_; }
    // Called in the render callback: the moment the quantum being rendered was asked for, as
    // RenderQuantum was told it (the clock the worklet read as its process() call began, the
    // module's own clock within the call), so the mixer reads no clock of its own.
    static std::chrono::steady_clock::time_point BlockTime();

    // The audio context's sample rate; the device's rate from the next Open on.
    static void SetContextRate(uint32_t rate);
    // Worklet thread: no allocation, no I/O, no waiting. Mixes `frames` stereo frames (at most
    // one quantum) into `left` and `right`, asked for at `nowMs` on the module's clock (whole
    // milliseconds, as the worklet reads it); returns false, leaving silence, while no device
    // is open.
    static bool RenderQuantum(float* left, float* right, size_t frames, double nowMs);

private:
    uint32_t rate_ = 0;
};

} // namespace audio::detail
