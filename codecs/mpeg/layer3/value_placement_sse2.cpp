// Four values per register, for every x86-64 processor: the powers are loaded one by one,
// the scaling, the signs and the stores are done four at a time. Long bands hold an even
// number of lines, so a band ends with four or two of them.
#include "codecs/mpeg/layer3/value_placement.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <algorithm>

namespace sotto::mpeg {
namespace {

// The first `Count` (4 or 2) values; the others are never looked up.
template <int Count> inline __m128 requantised(const uint16_t *value, const float *pow43, __m128 scale) {
    const __m128i v =
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(value)), _mm_setzero_si128());
    const __m128 power =
        Count == 4 ? _mm_setr_ps(pow43[value[0] >> 1], pow43[value[1] >> 1], pow43[value[2] >> 1], pow43[value[3] >> 1])
                   : _mm_setr_ps(pow43[value[0] >> 1], pow43[value[1] >> 1], 0.0f, 0.0f);
    return _mm_xor_ps(_mm_mul_ps(power, scale), _mm_castsi128_ps(_mm_slli_epi32(v, 31)));
}

} // namespace

int32_t place_values_sse2(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr) {
    return place_in_bands(plan, coded, pow43, xr, [&](const uint16_t *value, int32_t n, float scale, float *line) {
        const __m128 scales = _mm_set1_ps(scale);
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) _mm_storeu_ps(line + i, requantised<4>(value + i, pow43, scales));
        if (i < n) _mm_storel_pi(reinterpret_cast<__m64 *>(line + i), requantised<2>(value + i, pow43, scales));
    });
}

} // namespace sotto::mpeg

#endif
