#include "platform/audio/web/WorkletOutput.h"

#include <algorithm>
#include <cstring>

namespace audio::detail {
namespace {

constexpr uint32_t kFallbackRate = 44100;

// The one open device. Single-threaded: the worklet's process() and the engine's calls never
// run at the same time.
struct OpenDevice {
    WorkletOutput::RenderFn render = nullptr;
    void* user = nullptr;
    bool started = false;
};
OpenDevice gDevice;
uint32_t gContextRate = kFallbackRate;
std::chrono::steady_clock::time_point gBlockTime{};

void SetBlockTime(double nowMs) {
    // What the module's steady clock gives for that reading: its milliseconds in nanoseconds.
    gBlockTime = std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(int64_t(nowMs) * int64_t(1000000)));
}

} // namespace

WorkletOutput::~WorkletOutput() {
    Close();
}

bool WorkletOutput::Open(uint32_t /*rate*/, RenderFn render, void* user) {
    // The context's rate, whatever was asked: the engine resamples every channel to it.
    rate_ = gContextRate;
    gDevice = OpenDevice{render, user, false};
    return true;
}

void WorkletOutput::Start() {
    gDevice.started = gDevice.render != nullptr;
}

void WorkletOutput::Close() {
    gDevice = OpenDevice{};
}

void WorkletOutput::SetContextRate(uint32_t rate) {
    if (rate != 0)
        gContextRate = rate;
}

// Worklet thread: no allocation, no I/O, no waiting.
std::chrono::steady_clock::time_point WorkletOutput::BlockTime() {
    return gBlockTime;
}

// Worklet thread: no allocation, no I/O, no waiting.
bool WorkletOutput::RenderBlock(float* left, float* right, size_t frames, double nowMs) {
    frames = std::min(frames, kBlockFrames);
    if (!gDevice.started) {
        std::memset(left, 0, frames * sizeof(float));
        std::memset(right, 0, frames * sizeof(float));
        return false;
    }
    SetBlockTime(nowMs);
    gDevice.render(gDevice.user, left, right, frames);
    return true;
}

} // namespace audio::detail

namespace audio::web {

void SetWorkletContextRate(uint32_t rate) {
    detail::WorkletOutput::SetContextRate(rate);
}

bool RenderWorkletBlock(float* left, float* right, size_t frames, double nowMs) {
    return detail::WorkletOutput::RenderBlock(left, right, frames, nowMs);
}

} // namespace audio::web
