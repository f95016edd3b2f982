#pragma once

#include "platform/audio/web/Worklet.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace audio::detail {

// The default output device in the browser: the page's AudioWorklet. The module runs inside the
// worklet's global scope, so the worklet's thread is the mixing thread. The worklet mixes ahead
// in blocks of 1024 frames (kBlockFrames) through RenderBlock, which runs the engine's render
// callback straight into a block of the worklet's ring of two float planes, the form its
// outputs take, and every process() call copies its quantum of 128 frames out of the ring: one
// call into the mixer every eight quanta instead of every one, and the mix runs warm. A block
// is mixed as the one before it begins to be handed out (web/worklet.js), so every block is
// heard one block after it was mixed: the device block the engine's position heard allows for
// (Engine::HeardOutputFrame), so the marker and the Beat events follow what is heard, the
// ring's latency compensated. The latency this adds: 1024 frames from a mix to its output
// (23.2 ms at 44.1 kHz, where one mix a quantum had 128 frames, 2.9 ms), and a change made
// between two blocks (a Play, a seek, a new speed) reaches the mix at the next block, up to
// 1024 frames later still. Syncs are positions in the stream, so each still acts at its exact
// frame within the block. The first block after the page starts is silence. Nothing is
// allocated, locked against another thread or waited on there: the build has no threads, and
// the control's own calls (messages from the page, timer ticks) run on the same thread between
// two process() calls.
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
    static constexpr size_t kBlockFrames = web::kWorkletBlockFrames;

    WorkletOutput() = default;
    ~WorkletOutput();
    WorkletOutput(const WorkletOutput&) = delete;
    WorkletOutput& operator=(const WorkletOutput&) = delete;

    // Always opens: the worklet that pulls the mix exists as soon as the module does.
    bool Open(uint32_t rate, RenderFn render, void* user);
    void Start();
    // Once this returns, RenderBlock renders silence.
    void Close();
    uint32_t BlockFrames() const { return uint32_t(kBlockFrames); }
    uint32_t Rate() const { return rate_; }
    // Called in the render callback: the moment the block being rendered was asked for, as
    // RenderBlock was told it (the clock the worklet read as its process() call began, the
    // module's own clock within the call), so the mixer reads no clock of its own.
    static std::chrono::steady_clock::time_point BlockTime();

    // The audio context's sample rate; the device's rate from the next Open on.
    static void SetContextRate(uint32_t rate);
    // Worklet thread: no allocation, no I/O, no waiting. Mixes `frames` stereo frames (at most
    // one block) into `left` and `right`, asked for at `nowMs` on the module's clock (whole
    // milliseconds, as the worklet reads it); returns false, leaving silence, while no device
    // is started.
    static bool RenderBlock(float* left, float* right, size_t frames, double nowMs);

private:
    uint32_t rate_ = 0;
};

} // namespace audio::detail
