#include "platform/audio/SampleConversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio::detail {

// Mixing thread: no allocation, no I/O, no waiting.
void ToSamples(const float* in, int16_t* out, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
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

} // namespace audio::detail
