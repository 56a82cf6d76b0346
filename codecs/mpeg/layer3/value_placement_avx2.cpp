// Eight values per register: magnitudes below 16 (all but the escapes) take their power
// from two registers holding pow43[0..15], the others from a gather.
#include "codecs/mpeg/layer3/value_placement.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>

namespace sotto::mpeg {
namespace {

// Lanes outside `used` (a lane mask) may hold anything and are not looked up.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 powers(__m256i magnitude, __m256i used, __m256 low,
                                                                 __m256 high, const float *pow43) {
    const __m256i escaped = _mm256_and_si256(_mm256_cmpgt_epi32(magnitude, _mm256_set1_epi32(15)), used);
    if (!_mm256_testz_si256(escaped, escaped))
        return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), pow43, magnitude, _mm256_castsi256_ps(used), 4);
    const __m256 from_low = _mm256_permutevar8x32_ps(low, magnitude);
    const __m256 from_high = _mm256_permutevar8x32_ps(high, magnitude);
    // Bit 3 of the magnitude, moved to the sign bit, picks the register.
    return _mm256_blendv_ps(from_low, from_high, _mm256_castsi256_ps(_mm256_slli_epi32(magnitude, 28)));
}

} // namespace

[[gnu::target("avx2")]] int32_t place_values_avx2(const BandPlan &plan, const CodedValues &coded, const float *pow43,
                                                  float *xr) {
    const __m256 low = _mm256_loadu_ps(pow43), high = _mm256_loadu_ps(pow43 + 8);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return place_in_bands(
        plan, coded, pow43,
        xr, [&](const uint16_t *value, int32_t n, float scale, float *line) __attribute__((target("avx2"))) {
            const __m256 scales = _mm256_set1_ps(scale);
            for (int32_t i = 0; i < n; i += 8) {
                const __m256i used = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
                const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(value + i)));
                const __m256i magnitude = _mm256_srli_epi32(v, 1);
                const __m256 product = _mm256_mul_ps(powers(magnitude, used, low, high, pow43), scales);
                const __m256 sign = _mm256_castsi256_ps(_mm256_slli_epi32(v, 31));
                _mm256_maskstore_ps(line + i, used, _mm256_xor_ps(product, sign));
            }
        });
}

} // namespace sotto::mpeg

#endif
