#include "platform/audio/SampleConversion.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio::detail {

// Mixing thread: no allocation, no I/O, no waiting.
void ToSamples(const float* in, int16_t* out, size_t count) {
    size_t i = 0;
#if defined(__wasm_simd128__)
    // Emscripten's translation of the SSE2 form below makes its rounding conversion a library
    // call per sample. Here the rounding is ToSample's own: past the bias, a clipped sample is
    // rounded to a whole number, which then stands in the float's low mantissa bits, and the
    // bias's bits taken away leave it as an integer.
    const v128_t lowest = wasm_f32x4_splat(-32768.0f);
    const v128_t highest = wasm_f32x4_splat(32767.0f);
    const v128_t bias = wasm_f32x4_splat(kRoundingBias);
    // (Emscripten's library has no std::bit_cast yet.)
    const v128_t biasBits = wasm_i32x4_splat(__builtin_bit_cast(int32_t, kRoundingBias));
    for (; i + 8 <= count; i += 8) {
        v128_t whole[2];
        for (int k = 0; k < 2; ++k) {
            // pmax gives its first operand when the second is NaN, so NaN clips to the bottom.
            const v128_t clipped =
                wasm_f32x4_pmin(highest, wasm_f32x4_pmax(lowest, wasm_v128_load(in + i + 4 * k)));
            whole[k] = wasm_i32x4_sub(wasm_f32x4_add(clipped, bias), biasBits);
        }
        wasm_v128_store(out + i, wasm_i16x8_narrow_i32x4(whole[0], whole[1]));
    }
#elif defined(__SSE2__)
    // maxps gives its second operand when the first is NaN, so NaN clips to the bottom as in
    // ToSample; cvtps rounds half to even (the default rounding mode), packs cannot overflow.
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i), lowest), highest);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i + 4), lowest), highest);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < count; ++i)
        out[i] = ToSample(in[i]);
}

// Mixing thread: no allocation, no I/O, no waiting.
void ToPlanes(const float* mix, float* left, float* right, size_t frames) {
    // A power of two: the product is the quotient, exactly.
    constexpr float kScale = 1.0f / 32768.0f;
    size_t i = 0;
#if defined(__wasm_simd128__)
    // Four frames at a time, rounded as in ToSamples but kept as floats: past the bias a
    // clipped sample is a whole number, and taking the bias away again is exact.
    const v128_t lowest = wasm_f32x4_splat(-32768.0f);
    const v128_t highest = wasm_f32x4_splat(32767.0f);
    const v128_t bias = wasm_f32x4_splat(kRoundingBias);
    const v128_t scale = wasm_f32x4_splat(kScale);
    for (; i + 4 <= frames; i += 4) {
        v128_t whole[2];
        for (int k = 0; k < 2; ++k) {
            const v128_t clipped = wasm_f32x4_pmin(
                highest, wasm_f32x4_pmax(lowest, wasm_v128_load(mix + 2 * i + 4 * k)));
            whole[k] = wasm_f32x4_sub(wasm_f32x4_add(clipped, bias), bias);
        }
        wasm_v128_store(left + i,
                        wasm_f32x4_mul(wasm_i32x4_shuffle(whole[0], whole[1], 0, 2, 4, 6), scale));
        wasm_v128_store(right + i,
                        wasm_f32x4_mul(wasm_i32x4_shuffle(whole[0], whole[1], 1, 3, 5, 7), scale));
    }
#endif
    for (; i < frames; ++i) {
        left[i] = float(ToSample(mix[2 * i])) * kScale;
        right[i] = float(ToSample(mix[2 * i + 1])) * kScale;
    }
}

} // namespace audio::detail
