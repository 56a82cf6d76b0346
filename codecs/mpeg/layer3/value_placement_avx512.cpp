// Sixteen values per register: magnitudes below 16 (all but the escapes) take their
// power from one register holding pow43[0..15], the others from a gather.
#include "codecs/mpeg/layer3/value_placement.h"

#if defined(__x86_64__) || defined(__i386__)

#include "codecs/mpeg/avx512_intrinsics.h"

#include <algorithm>

namespace sotto::mpeg {

[[gnu::target("avx512f,avx2")]] int32_t place_values_avx512(const BandPlan &plan, const CodedValues &coded,
                                                            const float *pow43, float *xr) {
    const __m512 table = _mm512_loadu_ps(pow43);
    return place_in_bands(
        plan, coded, pow43,
        xr, [&](const uint16_t *value, int32_t n, float scale, float *line) __attribute__((target("avx512f,avx2"))) {
            const __m512 scales = _mm512_set1_ps(scale);
            for (int32_t i = 0; i < n; i += 16) {
                // Lanes past the band may hold anything and are neither looked up nor stored.
                const __mmask16 used = n - i >= 16 ? __mmask16(0xffff) : __mmask16((1u << (n - i)) - 1u);
                const __m512i v =
                    _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(value + i)));
                const __m512i magnitude = _mm512_srli_epi32(v, 1);
                const __mmask16 escaped = _mm512_mask_cmpgt_epu32_mask(used, magnitude, _mm512_set1_epi32(15));
                const __m512 power = escaped != 0
                                         ? _mm512_mask_i32gather_ps(_mm512_setzero_ps(), used, magnitude, pow43, 4)
                                         : _mm512_permutexvar_ps(magnitude, table);
                const __m512i product = _mm512_castps_si512(_mm512_mul_ps(power, scales));
                const __m512i sign = _mm512_slli_epi32(v, 31);
                _mm512_mask_storeu_ps(line + i, used, _mm512_castsi512_ps(_mm512_xor_si512(product, sign)));
            }
        });
}

} // namespace sotto::mpeg

#endif
