// The cubic resampler's runs: many frames at once where none of them needs a bound checked.
// Whatever the width, a frame adds to the mix bit for bit what the one-frame kernel adds: the
// same weights from the same float fraction by the same Horner steps, and the same order of
// sums, (y0 w0 + y2 w2) + (y1 w1 + y3 w3), times the gain. Only the bookkeeping is shared.
// This file is built without contracting a multiply and an add into one: the wider forms run
// where fused multiply-adds exist, and a fused one rounds differently.
#include "platform/audio/Resampler.h"

#if defined(__SSE2__)

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 header starts its results from a deliberately undefined vector and then
// warns that it may be used uninitialised where those functions are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#define ORVEX_WIDE_RUNS 1
#endif

namespace audio::detail {
namespace {

// A weight of the four in t, ((c3 t + c2) t + c1) t + c0: w0 to w3 by rows. The one-frame
// kernel leaves out the last nought of w2 and w3; adding it changes nothing, since neither
// weight is ever -0 for t in [0, 1).
constexpr float kCubic[4][4] = {
    {-0.5f, 1.0f, -0.5f, 0.0f},
    {1.5f, -2.5f, 0.0f, 1.0f},
    {-1.5f, 2.0f, 0.5f, 0.0f},
    {0.5f, -0.5f, 0.0f, 0.0f},
};
constexpr float kFractionScale = 1.0f / 4294967296.0f;
constexpr float kHalfScale = 65536.0f;
constexpr int kLowHalf = 0xffff;

// The reader positions whose four frames lie inside the sound are 1 to length - 3.
int64_t InteriorEnd(const StereoReader& r, int64_t limit) {
    return std::min(limit, r.length - 2);
}

// The fraction of the reader after n steps, modulo 2^32: that of its frame then.
uint32_t NthFraction(uint32_t frac, uint64_t step, uint32_t n) {
    return frac + n * uint32_t(step);
}

// Mixing thread: no allocation, no I/O, no waiting.
// float(frac) / 2^32 for four 32-bit fractions as the one-frame path rounds it: both 16-bit
// halves convert exactly, so their sum is rounded once, as a conversion of the whole is.
__m128 Fractions(__m128i fracs) {
    const __m128 high = _mm_cvtepi32_ps(_mm_srli_epi32(fracs, 16));
    const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(fracs, _mm_set1_epi32(kLowHalf)));
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(high, _mm_set1_ps(kHalfScale)), low),
                      _mm_set1_ps(kFractionScale));
}

// Mixing thread: no allocation, no I/O, no waiting.
// The weights (w0, w1, w2, w3) of one frame at fraction t (in every lane), and the frame from
// the four stereo frames at p: (y0 w0 + y2 w2, the same on the right, y1 w1 + y3 w3, the same
// on the right). A 32-bit lane of the samples holds one stereo frame, left in the low half, so
// shifts alone split and widen them.
__m128 CubicSums(const int16_t* p, __m128 t) {
    const __m128 c3 = _mm_setr_ps(kCubic[0][0], kCubic[1][0], kCubic[2][0], kCubic[3][0]);
    const __m128 c2 = _mm_setr_ps(kCubic[0][1], kCubic[1][1], kCubic[2][1], kCubic[3][1]);
    const __m128 c1 = _mm_setr_ps(kCubic[0][2], kCubic[1][2], kCubic[2][2], kCubic[3][2]);
    const __m128 c0 = _mm_setr_ps(kCubic[0][3], kCubic[1][3], kCubic[2][3], kCubic[3][3]);
    const __m128 w = _mm_add_ps(
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, t), c2), t), c1), t), c0);
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128 pl = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(raw, 16), 16)), w);
    const __m128 pr = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(raw, 16)), w);
    return _mm_add_ps(_mm_unpacklo_ps(pl, pr), _mm_unpackhi_ps(pl, pr));
}

#if defined(ORVEX_WIDE_RUNS)
// The wider forms leave the noughts of the weights out: that only ever turns a -0 into +0 (for
// t = 0), and a frame's -0 or +0 adds the same to a mix, which starts at +0 and so is never -0.

// Output frames per stretch of the eight-frame form, and the sound's frames it widens to floats
// for them, on the stack (8 KiB): a step of up to about 4 frames fills a stretch, a longer one
// makes shorter stretches, and one of over 126 frames none (the four-frame form takes it).
constexpr size_t kStretchFrames = 256;
constexpr int64_t kWidenedFrames = 1024;
// Kept free beyond a stretch's whole steps: its last frame reads three frames past its own.
constexpr int64_t kWidenedSlack = 16;

// Mixing thread: no allocation, no I/O, no waiting.
__attribute__((target("avx2"), always_inline)) inline __m256 Fractions8(__m256i fracs) {
    const __m256 high = _mm256_cvtepi32_ps(_mm256_srli_epi32(fracs, 16));
    const __m256 low = _mm256_cvtepi32_ps(_mm256_and_si256(fracs, _mm256_set1_epi32(kLowHalf)));
    return _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(high, _mm256_set1_ps(kHalfScale)), low),
                         _mm256_set1_ps(kFractionScale));
}

// Mixing thread: no allocation, no I/O, no waiting.
// Weight `w` of eight frames at once.
__attribute__((target("avx2"), always_inline)) inline __m256 Weight8(__m256 t, int w) {
    __m256 sum = _mm256_mul_ps(_mm256_set1_ps(kCubic[w][0]), t);
    for (int k = 1; k <= 3; ++k) {
        if (kCubic[w][k] != 0.0f)
            sum = _mm256_add_ps(sum, _mm256_set1_ps(kCubic[w][k]));
        if (k < 3)
            sum = _mm256_mul_ps(sum, t);
    }
    return sum;
}

// Where in the widened samples the four samples of each of eight frames start.
struct Starts8 {
    uint32_t at[8];
};

// Mixing thread: no allocation, no I/O, no waiting.
// The four samples of frames k and k + 4 of eight, one per 128-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m256 Taps8(const float* samples,
                                                                   const Starts8& s, int k) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(samples + s.at[k])),
                                _mm_loadu_ps(samples + s.at[k + 4]), 1);
}

// Mixing thread: no allocation, no I/O, no waiting.
// One channel of eight frames under weights w.
__attribute__((target("avx2"), always_inline)) inline __m256
Cubic8(const float* samples, const Starts8& s, const __m256* w) {
    const __m256 f0 = Taps8(samples, s, 0);
    const __m256 f1 = Taps8(samples, s, 1);
    const __m256 f2 = Taps8(samples, s, 2);
    const __m256 f3 = Taps8(samples, s, 3);
    // Turned so that y[j] holds sample j of every frame.
    const __m256 a = _mm256_unpacklo_ps(f0, f1);
    const __m256 b = _mm256_unpacklo_ps(f2, f3);
    const __m256 c = _mm256_unpackhi_ps(f0, f1);
    const __m256 d = _mm256_unpackhi_ps(f2, f3);
    const __m256 y0 = _mm256_shuffle_ps(a, b, 0x44);
    const __m256 y1 = _mm256_shuffle_ps(a, b, 0xee);
    const __m256 y2 = _mm256_shuffle_ps(c, d, 0x44);
    const __m256 y3 = _mm256_shuffle_ps(c, d, 0xee);
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(y0, w[0]), _mm256_mul_ps(y2, w[2])),
                         _mm256_add_ps(_mm256_mul_ps(y1, w[1]), _mm256_mul_ps(y3, w[3])));
}

// Mixing thread: no allocation, no I/O, no waiting.
// The output frames of the next stretch, a multiple of eight: as many as fit into the widened
// frames and keep the reader before `end`.
size_t StretchLength(int64_t frame, uint32_t frac, uint64_t step, int64_t end, size_t frames) {
    if (frame >= end)
        return 0;
    const uint64_t wholeSteps = (step >> 32) + 1;
    size_t n = std::min<uint64_t>(
        {kStretchFrames, frames, uint64_t(kWidenedFrames - kWidenedSlack) / wholeSteps});
    if (end - frame <= kWidenedFrames && step > 0) {
        // The reader after n frames, frac + n step from `frame`, stays before `end`.
        const uint64_t room = (uint64_t(end - frame) << 32) - 1 - frac;
        n = size_t(std::min<uint64_t>(n, room / step));
    }
    return n & ~size_t(7);
}

// The sixteen-frame form reads the sound's 32 frames from the one before the reader into two
// registers per channel and picks every frame's four samples out of them, so its sixteen frames
// span at most 29 of them: a step of up to 28/15 frames (a transposition of up to +1080 cents).
constexpr int64_t kWindowFrames = 32;
constexpr uint64_t kMaxWindowStep = (uint64_t(kWindowFrames - 4) << 32) / 15;

// Mixing thread: no allocation, no I/O, no waiting.
// Weight `w` of sixteen frames at once.
__attribute__((target("avx512f"), always_inline)) inline __m512 Weight16(__m512 t, int w) {
    __m512 sum = _mm512_mul_ps(_mm512_set1_ps(kCubic[w][0]), t);
    for (int k = 1; k <= 3; ++k) {
        if (kCubic[w][k] != 0.0f)
            sum = _mm512_add_ps(sum, _mm512_set1_ps(kCubic[w][k]));
        if (k < 3)
            sum = _mm512_mul_ps(sum, t);
    }
    return sum;
}

// Mixing thread: no allocation, no I/O, no waiting.
// One channel of sixteen frames whose samples start at `first` in the window (low, high).
__attribute__((target("avx512f"), always_inline)) inline __m512
Cubic16(__m512 low, __m512 high, __m512i first, const __m512* w) {
    const __m512 y0 = _mm512_permutex2var_ps(low, first, high);
    const __m512 y1 =
        _mm512_permutex2var_ps(low, _mm512_add_epi32(first, _mm512_set1_epi32(1)), high);
    const __m512 y2 =
        _mm512_permutex2var_ps(low, _mm512_add_epi32(first, _mm512_set1_epi32(2)), high);
    const __m512 y3 =
        _mm512_permutex2var_ps(low, _mm512_add_epi32(first, _mm512_set1_epi32(3)), high);
    return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(y0, w[0]), _mm512_mul_ps(y2, w[2])),
                         _mm512_add_ps(_mm512_mul_ps(y1, w[1]), _mm512_mul_ps(y3, w[3])));
}
#endif

} // namespace

// Mixing thread: no allocation, no I/O, no waiting.
bool ProcessorHasAvx2() {
#if defined(ORVEX_WIDE_RUNS)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Mixing thread: no allocation, no I/O, no waiting.
bool ProcessorHasAvx512() {
#if defined(ORVEX_WIDE_RUNS)
    return __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

// Mixing thread: no allocation, no I/O, no waiting.
size_t MixCubicStereoFours(StereoReader& reader, int64_t limit, size_t frames, float gl, float gr,
                           float* mix) {
    int64_t frame = reader.frame;
    const uint32_t frac = reader.frac;
    const uint64_t step = reader.step;
    const int64_t end = InteriorEnd(reader, limit);
    if (frame < 1)
        return 0;
    const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
    __m128i fracs =
        _mm_setr_epi32(int32_t(frac), int32_t(NthFraction(frac, step, 1)),
                       int32_t(NthFraction(frac, step, 2)), int32_t(NthFraction(frac, step, 3)));
    const __m128i fracsStep = _mm_set1_epi32(int32_t(NthFraction(0, step, 4)));
    uint64_t pos = frac; // 32.32 from `frame`
    size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const uint64_t p1 = pos + step;
        const uint64_t p2 = p1 + step;
        const uint64_t p3 = p2 + step;
        const uint64_t p4 = p3 + step;
        if (frame + int64_t(p4 >> 32) >= end)
            break;
        const __m128 t = Fractions(fracs);
        const int16_t* p = reader.data + 2 * (frame - 1);
        const __m128 s0 = CubicSums(p + 2 * (pos >> 32), _mm_shuffle_ps(t, t, 0x00));
        const __m128 s1 = CubicSums(p + 2 * (p1 >> 32), _mm_shuffle_ps(t, t, 0x55));
        const __m128 s2 = CubicSums(p + 2 * (p2 >> 32), _mm_shuffle_ps(t, t, 0xaa));
        const __m128 s3 = CubicSums(p + 2 * (p3 >> 32), _mm_shuffle_ps(t, t, 0xff));
        const __m128 f01 = _mm_add_ps(_mm_movelh_ps(s0, s1), _mm_movehl_ps(s1, s0));
        const __m128 f23 = _mm_add_ps(_mm_movelh_ps(s2, s3), _mm_movehl_ps(s3, s2));
        float* out = mix + 2 * i;
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(f01, gains)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(f23, gains)));
        frame += int64_t(p4 >> 32);
        pos = uint32_t(p4);
        fracs = _mm_add_epi32(fracs, fracsStep);
    }
    reader.frame = frame;
    reader.frac = uint32_t(pos);
    return i;
}

#if defined(ORVEX_WIDE_RUNS)
// Mixing thread: no allocation, no I/O, no waiting.
__attribute__((target("avx2"))) size_t MixCubicStereoEights(StereoReader& reader, int64_t limit,
                                                            size_t frames, float gl, float gr,
                                                            float* mix) {
    int64_t frame = reader.frame;
    uint32_t frac = reader.frac;
    const uint64_t step = reader.step;
    const int64_t end = InteriorEnd(reader, limit);
    if (frame < 1)
        return 0;
    // The stretch's frames, from the one before the reader on, one channel after the other.
    alignas(32) float widened[2][kWidenedFrames];
    const __m256 gl8 = _mm256_set1_ps(gl);
    const __m256 gr8 = _mm256_set1_ps(gr);
    const __m256i fracsStep = _mm256_set1_epi32(int32_t(NthFraction(0, step, 8)));
    size_t i = 0;
    while (const size_t n = StretchLength(frame, frac, step, end, frames - i)) {
        const int16_t* from = reader.data + 2 * (frame - 1);
        const auto count = int64_t((frac + (n - 1) * step) >> 32) + 4;
        int64_t k = 0;
        for (; k + 8 <= count; k += 8) {
            const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 2 * k));
            _mm256_store_ps(widened[0] + k,
                            _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(raw, 16), 16)));
            _mm256_store_ps(widened[1] + k, _mm256_cvtepi32_ps(_mm256_srai_epi32(raw, 16)));
        }
        for (; k < count; ++k) {
            widened[0][k] = float(from[2 * k]);
            widened[1][k] = float(from[2 * k + 1]);
        }
        __m256i fracs = _mm256_setr_epi32(
            int32_t(frac), int32_t(NthFraction(frac, step, 1)), int32_t(NthFraction(frac, step, 2)),
            int32_t(NthFraction(frac, step, 3)), int32_t(NthFraction(frac, step, 4)),
            int32_t(NthFraction(frac, step, 5)), int32_t(NthFraction(frac, step, 6)),
            int32_t(NthFraction(frac, step, 7)));
        uint64_t pos = frac; // 32.32 from `frame`
        float* out = mix + 2 * i;
        for (size_t done = 0; done < n; done += 8, out += 16) {
            const __m256 t = Fractions8(fracs);
            fracs = _mm256_add_epi32(fracs, fracsStep);
            const __m256 w[4] = {Weight8(t, 0), Weight8(t, 1), Weight8(t, 2), Weight8(t, 3)};
            // Stepped one by one: the compiler would otherwise move them through vectors.
            Starts8 s;
            for (uint32_t& a : s.at) {
                a = uint32_t(pos >> 32);
                pos += step;
            }
            const __m256 l = _mm256_mul_ps(Cubic8(widened[0], s, w), gl8);
            const __m256 r = _mm256_mul_ps(Cubic8(widened[1], s, w), gr8);
            // (frames 0, 1 | 4, 5) and (2, 3 | 6, 7), put in order.
            const __m256 low = _mm256_unpacklo_ps(l, r);
            const __m256 high = _mm256_unpackhi_ps(l, r);
            _mm256_storeu_ps(
                out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_permute2f128_ps(low, high, 0x20)));
            _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8),
                                                    _mm256_permute2f128_ps(low, high, 0x31)));
        }
        frame += int64_t(pos >> 32);
        frac = uint32_t(pos);
        i += n;
    }
    reader.frame = frame;
    reader.frac = frac;
    return i;
}

// Mixing thread: no allocation, no I/O, no waiting.
__attribute__((target("avx512f"))) size_t MixCubicStereoSixteens(StereoReader& reader,
                                                                 int64_t limit, size_t frames,
                                                                 float gl, float gr, float* mix) {
    int64_t frame = reader.frame;
    const uint64_t step = reader.step;
    const int64_t end = InteriorEnd(reader, limit);
    if (frame < 1 || step > kMaxWindowStep)
        return 0;
    const __m512 gl16 = _mm512_set1_ps(gl);
    const __m512 gr16 = _mm512_set1_ps(gr);
    // The positions of sixteen frames, 32.32 in 64-bit lanes, from the steps of each.
    const __m512i lowSteps =
        _mm512_setr_epi64(0, int64_t(step), int64_t(2 * step), int64_t(3 * step), int64_t(4 * step),
                          int64_t(5 * step), int64_t(6 * step), int64_t(7 * step));
    const __m512i highSteps = _mm512_add_epi64(lowSteps, _mm512_set1_epi64(int64_t(8 * step)));
    const __m512i wholes =
        _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512i fractions =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    // Left and right of sixteen frames, interleaved: frames 0 to 7, and 8 to 15.
    const __m512i firstHalf =
        _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i secondHalf =
        _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    uint64_t pos = reader.frac; // 32.32 from `frame`, under one frame
    size_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        const uint64_t after = pos + 16 * step;
        if (frame + int64_t(after >> 32) >= end || frame - 1 + kWindowFrames > reader.length)
            break;
        const __m512i at = _mm512_set1_epi64(int64_t(pos));
        const __m512i low = _mm512_add_epi64(at, lowSteps);
        const __m512i high = _mm512_add_epi64(at, highSteps);
        // Each frame's first sample in the window, which starts one frame before the reader.
        const __m512i first = _mm512_permutex2var_epi32(low, wholes, high);
        const __m512 t =
            _mm512_mul_ps(_mm512_cvtepu32_ps(_mm512_permutex2var_epi32(low, fractions, high)),
                          _mm512_set1_ps(kFractionScale));
        const __m512 w[4] = {Weight16(t, 0), Weight16(t, 1), Weight16(t, 2), Weight16(t, 3)};
        const int16_t* from = reader.data + 2 * (frame - 1);
        const __m512i raw0 = _mm512_loadu_si512(from);
        const __m512i raw1 = _mm512_loadu_si512(from + kWindowFrames);
        const __m512 l0 = _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(raw0, 16), 16));
        const __m512 l1 = _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(raw1, 16), 16));
        const __m512 r0 = _mm512_cvtepi32_ps(_mm512_srai_epi32(raw0, 16));
        const __m512 r1 = _mm512_cvtepi32_ps(_mm512_srai_epi32(raw1, 16));
        const __m512 l = _mm512_mul_ps(Cubic16(l0, l1, first, w), gl16);
        const __m512 r = _mm512_mul_ps(Cubic16(r0, r1, first, w), gr16);
        float* out = mix + 2 * i;
        _mm512_storeu_ps(
            out, _mm512_add_ps(_mm512_loadu_ps(out), _mm512_permutex2var_ps(l, firstHalf, r)));
        _mm512_storeu_ps(out + 16, _mm512_add_ps(_mm512_loadu_ps(out + 16),
                                                 _mm512_permutex2var_ps(l, secondHalf, r)));
        frame += int64_t(after >> 32);
        pos = uint32_t(after);
    }
    reader.frame = frame;
    reader.frac = uint32_t(pos);
    return i;
}
#else
size_t MixCubicStereoEights(StereoReader&, int64_t, size_t, float, float, float*) {
    return 0;
}

size_t MixCubicStereoSixteens(StereoReader&, int64_t, size_t, float, float, float*) {
    return 0;
}
#endif

// Mixing thread: no allocation, no I/O, no waiting.
size_t MixCubicStereoRuns(StereoReader& reader, int64_t limit, size_t frames, float gl, float gr,
                          float* mix) {
    size_t made = 0;
    if (ProcessorHasAvx512())
        made = MixCubicStereoSixteens(reader, limit, frames, gl, gr, mix);
    if (ProcessorHasAvx2())
        made += MixCubicStereoEights(reader, limit, frames - made, gl, gr, mix + 2 * made);
    return made + MixCubicStereoFours(reader, limit, frames - made, gl, gr, mix + 2 * made);
}

} // namespace audio::detail

#endif
