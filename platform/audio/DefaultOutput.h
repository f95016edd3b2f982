#pragma once

// Which backend stands behind device 1's default output: SDL2's device on Linux, the page's
// AudioWorklet in the browser, WASAPI (or waveOut) on Windows. All offer the same few operations
// (Open, Start, Close, Rate, BlockFrames) and pull the mix through the engine's render callback.
#ifdef __EMSCRIPTEN__
#include "platform/audio/web/WorkletOutput.h"
namespace audio::detail {
using DefaultOutput = WorkletOutput;
}
#elif defined(_WIN32)
#include "platform/audio/win/WindowsOutput.h"
namespace audio::detail {
using DefaultOutput = WindowsOutput;
}
#else
#include "platform/audio/SdlOutput.h"
namespace audio::detail {
using DefaultOutput = SdlOutput;
}
#endif
