#pragma once

#include <cstddef>
#include <cstdint>

namespace audio::detail {

// Adding and taking away 1.5 * 2^23 leaves a float of the 16-bit range rounded to a whole
// number.
constexpr float kRoundingBias = 12582912.0f;

// Mixing thread: no allocation, no I/O, no waiting.
// One mixed sample to 16 bits: clipped to -32768..32767, rounded half to even; NaN gives
// -32768. The reference for the vectorised form below.
inline int16_t ToSample(float x) {
    const float clipped = x > -32768.0f ? (x < 32767.0f ? x : 32767.0f) : -32768.0f;
    return int16_t((clipped + kRoundingBias) - kRoundingBias);
}

// Mixing thread: no allocation, no I/O, no waiting.
// ToSample over `count` samples, several at a time where the processor can.
void ToSamples(const float* in, int16_t* out, size_t count);

// Mixing thread: no allocation, no I/O, no waiting.
// `frames` stereo frames of a mix into two planes of floats for an output that takes them:
// each sample clipped and rounded as ToSample does it and divided by 32768, so that the
// planes hold exactly the values a 16-bit output holds.
void ToPlanes(const float* mix, float* left, float* right, size_t frames);

} // namespace audio::detail
