#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// A time-encoded signal: every frame says which frame it is. Channel 0 holds the frame's low
// 15 bits (0..32767), channel 1 a negative number made of the next 15 bits, further channels
// copies of channel 0. A mono signal repeats after 32768 frames.
int16_t TimeCodeSample(int64_t frame, int channel);
std::vector<int16_t> TimeCode(int64_t frames, int channels);
// The frame a stereo time-code frame came from.
int64_t TimeCodeFrame(int16_t left, int16_t right);

// A sine of the given frequency and amplitude, the same on every channel.
std::vector<int16_t> Sine(int64_t frames, int channels, double rate, double hz, double amplitude);

} // namespace testsupport
