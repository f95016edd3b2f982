#pragma once

// What the page's worklet calls of the audio library: it pulls the mix a block at a time from
// the output device it is (WorkletOutput.h holds how, and why in blocks).

#include <cstddef>
#include <cstdint>

namespace audio::web {

// The frames the worklet mixes at a time.
inline constexpr size_t kWorkletBlockFrames = 1024;

// The audio context's sample rate; the device's rate from the next BASS_Init on.
void SetWorkletContextRate(uint32_t rate);

// Worklet thread: no allocation, no I/O, no waiting. Mixes `frames` stereo frames (at most
// kWorkletBlockFrames) into `left` and `right`, asked for at `nowMs` on the module's clock
// (whole milliseconds, as the worklet reads it); false, leaving silence, while no device is
// started.
bool RenderWorkletBlock(float* left, float* right, size_t frames, double nowMs);

} // namespace audio::web
