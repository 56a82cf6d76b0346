// Windowing with AVX2 and FMA, four outputs per register, for the processors that have
// them. A fused multiply-add into a double sum rounds like the separate multiply and add
// here: the product of two floats is exact in double precision.
#include "codecs/mpeg/synthesis_windowing.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>

#include "codecs/mpeg/tables/synthesis_window_columns.h"

namespace sotto::mpeg {

bool avx2_available() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

[[gnu::target("avx2,fma")]] void window_history_avx2(const float *history, int p, WindowOutputs &out) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    __m256d direct[4], mirrored[4];
    for (int i = 0; i < 4; ++i) direct[i] = mirrored[i] = _mm256_setzero_pd();
    __m128d middle = _mm_setzero_pd();
    // Column k has phase 16 - p + k: consecutive rows of the tables.
    const double *direct_phases = w.direct[size_t(16 - p)].data();
    const double *mirrored_phases = w.mirrored[size_t(16 - p)].data();
    const double *middle_phases = &w.middle[size_t(16 - p)];
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        const float *column = history + 17 * k;
        const double *wd = direct_phases + 16 * k;
        const double *wm = mirrored_phases + 16 * k;
        for (int i = 0; i < 4; ++i) {
            const __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(column + 4 * i));
            direct[i] = _mm256_fmadd_pd(_mm256_load_pd(wd + 4 * i), x, direct[i]);
            mirrored[i] = _mm256_fmadd_pd(_mm256_load_pd(wm + 4 * i), x, mirrored[i]);
        }
        const __m128d x16 = _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(column + 16));
        middle = _mm_fmadd_sd(_mm_load_sd(middle_phases + k), x16, middle);
    }
    for (int i = 0; i < 4; ++i) _mm256_storeu_pd(out.data() + 4 * i, direct[i]);
    out[16] = _mm_cvtsd_f64(middle);
    // Lane m of the mirrored sums is output 32 - m: reversed, vector i lands at 29 - 4 i.
    for (int i = 1; i < 4; ++i)
        _mm256_storeu_pd(out.data() + 29 - 4 * i, _mm256_permute4x64_pd(mirrored[i], 0x1B));
    alignas(32) double first[4];
    _mm256_store_pd(first, mirrored[0]);
    out[31] = first[1];
    out[30] = first[2];
    out[29] = first[3];
}

} // namespace sotto::mpeg

#endif
