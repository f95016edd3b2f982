#pragma once

#include <cstddef>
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

// A stereo reader over a sound of 16-bit frames, as the runs below take it and move it on.
struct StereoReader {
    const int16_t* data; // interleaved, left first
    int64_t length;      // frames: nothing outside them is read
    int64_t frame;
    uint32_t frac;
    uint64_t step; // 32.32 per output frame
};

// Mixing thread: no allocation, no I/O, no waiting.
// Mixes stereo frames in runs from the reader, while every frame a run reads lies inside the
// sound (from frame 1 on) and the reader stays before `limit`; moves the reader on and returns
// the frames made, a whole number of runs of four (what is left, fewer than four or at a bound,
// is the caller's). Each frame adds to the mix bit for bit what MixCubicStereo adds, so where
// a block is cut never shows.
size_t MixCubicStereoRuns(StereoReader& reader, int64_t limit, size_t frames, float gl, float gr,
                          float* mix);

// The forms MixCubicStereoRuns chooses from, in this order where the processor has them:
// sixteen frames at a time with AVX-512 (for steps of up to 28/15 frames, and not within 32
// frames of the sound's end), eight with AVX2 (from stretches of samples widened to floats
// once, for steps of up to 126 frames), four with SSE2. A form that cannot run returns 0.
bool ProcessorHasAvx2();
bool ProcessorHasAvx512();
size_t MixCubicStereoSixteens(StereoReader& reader, int64_t limit, size_t frames, float gl,
                              float gr, float* mix);
size_t MixCubicStereoEights(StereoReader& reader, int64_t limit, size_t frames, float gl, float gr,
                            float* mix);
size_t MixCubicStereoFours(StereoReader& reader, int64_t limit, size_t frames, float gl, float gr,
                           float* mix);
#endif

} // namespace audio::detail
