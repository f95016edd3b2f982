#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio::detail {

// Mixing thread: no allocation, no I/O, no waiting.
// Four-point cubic Hermite (Catmull-Rom) interpolation between y1 and y2 at t in [0, 1). The
// weights depend on t only, so one set serves every channel of a frame; at t = 0 the result
// is y1 exactly.
struct CubicWeights {
    explicit CubicWeights(float t) {
        const float t2 = t * t;
        const float t3 = t2 * t;
        w0 = 0.5f * (-t3 + 2.0f * t2 - t);
        w1 = 0.5f * (3.0f * t3 - 5.0f * t2) + 1.0f;
        w2 = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
        w3 = 0.5f * (t3 - t2);
    }
    float Apply(float y0, float y1, float y2, float y3) const {
        return w0 * y0 + w1 * y1 + w2 * y2 + w3 * y3;
    }

    float w0, w1, w2, w3;
};

#if defined(__SSE2__)
// Mixing thread: no allocation, no I/O, no waiting.
// The same interpolation for one stereo frame from the four frames at p (interleaved), added
// with its gains to the two floats at mix.
inline void MixCubicStereo(const int16_t* p, float t, __m128 gains, float* mix) {
    const __m128 tv = _mm_set1_ps(t);
    // Lanes (w0, w0, w1, w1) and (w2, w2, w3, w3) by Horner's rule, from the weights above.
    const __m128 w01 = _mm_add_ps(
        _mm_mul_ps(
            _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_setr_ps(-0.5f, -0.5f, 1.5f, 1.5f), tv),
                                             _mm_setr_ps(1.0f, 1.0f, -2.5f, -2.5f)),
                                  tv),
                       _mm_setr_ps(-0.5f, -0.5f, 0.0f, 0.0f)),
            tv),
        _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f));
    const __m128 w23 = _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_setr_ps(-1.5f, -1.5f, 0.5f, 0.5f), tv),
                                         _mm_setr_ps(2.0f, 2.0f, -0.5f, -0.5f)),
                              tv),
                   _mm_setr_ps(0.5f, 0.5f, 0.0f, 0.0f)),
        tv);
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128 f01 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
    const __m128 f23 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16));
    __m128 sum = _mm_add_ps(_mm_mul_ps(f01, w01), _mm_mul_ps(f23, w23));
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum)); // (left, right, -, -)
    __m64* out = reinterpret_cast<__m64*>(mix);
    const __m128 mixed = _mm_add_ps(_mm_loadl_pi(_mm_setzero_ps(), out), _mm_mul_ps(sum, gains));
    _mm_storel_pi(out, mixed);
}

// Mixing thread: no allocation, no I/O, no waiting.
// Four stereo frames at once, each from the four frames at data + 2 * first[k] at fraction
// t[k], added with their gains to the eight floats at mix. Lane by lane the arithmetic is that
// of MixCubicStereo, so the result is bit for bit the same; only the weights are worked out
// for four frames in one go and the samples turned to meet them.
inline void MixCubicStereo4(const int16_t* data, const int64_t* first, __m128 t, float gl, float gr,
                            float* mix) {
    const __m128 w0 = _mm_add_ps(
        _mm_mul_ps(
            _mm_add_ps(
                _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.5f), t), _mm_set1_ps(1.0f)), t),
                _mm_set1_ps(-0.5f)),
            t),
        _mm_set1_ps(0.0f));
    const __m128 w1 = _mm_add_ps(
        _mm_mul_ps(
            _mm_add_ps(
                _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.5f), t), _mm_set1_ps(-2.5f)), t),
                _mm_set1_ps(0.0f)),
            t),
        _mm_set1_ps(1.0f));
    const __m128 w2 = _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-1.5f), t), _mm_set1_ps(2.0f)), t),
                   _mm_set1_ps(0.5f)),
        t);
    const __m128 w3 = _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.5f), t), _mm_set1_ps(-0.5f)), t),
                   _mm_set1_ps(0.0f)),
        t);
    // Per frame (L-1, R-1, L0, R0) and (L1, R1, L2, R2), then one sample of four frames a row.
    __m128 a[4];
    __m128 b[4];
    for (int k = 0; k < 4; ++k) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * first[k]));
        a[k] = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
        b[k] = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16));
    }
    _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]); // L-1, R-1, L0, R0
    _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]); // L1, R1, L2, R2
    const __m128 left = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a[0], w0), _mm_mul_ps(b[0], w2)),
                                   _mm_add_ps(_mm_mul_ps(a[2], w1), _mm_mul_ps(b[2], w3)));
    const __m128 right = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a[1], w0), _mm_mul_ps(b[1], w2)),
                                    _mm_add_ps(_mm_mul_ps(a[3], w1), _mm_mul_ps(b[3], w3)));
    const __m128 l = _mm_mul_ps(left, _mm_set1_ps(gl));
    const __m128 r = _mm_mul_ps(right, _mm_set1_ps(gr));
    _mm_storeu_ps(mix, _mm_add_ps(_mm_loadu_ps(mix), _mm_unpacklo_ps(l, r)));
    _mm_storeu_ps(mix + 4, _mm_add_ps(_mm_loadu_ps(mix + 4), _mm_unpackhi_ps(l, r)));
}
#endif

} // namespace audio::detail
