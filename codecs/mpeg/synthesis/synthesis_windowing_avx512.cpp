// Windowing with AVX-512, eight outputs per register, for the processors that have it:
// the sixteen direct and sixteen mirrored sums of a history fit in four registers, so
// every column is read once and two histories still share each load of the window. The
// sums are those of the other kernels, term for term in the same order.
#include "codecs/mpeg/synthesis/synthesis_windowing.h"

#if defined(__x86_64__) || defined(__i386__)

#include "codecs/mpeg/avx512_intrinsics.h"

#include <cstddef>

#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/tables/synthesis_window_columns.h"

namespace sotto::mpeg {

bool avx512_available() { return SOTTO_CPU_SUPPORTS("avx512f") && SOTTO_CPU_SUPPORTS("avx512bw") && avx2_available(); }

namespace {

// direct[i] lane l is output 8 i + l; mirrored[i] lane l is output 32 - (8 i + l),
// except lane 0 of mirrored[0], which holds output 16.
struct Sums {
    __m512d direct[2];
    __m512d mirrored[2];
};

// Output 16 into lane 0 of the mirrored sums (output 32, which does not exist): row 16
// of every second column, from the first of the other parity than p.
[[gnu::target("avx512f,avx512bw,avx2,fma"), gnu::always_inline]] inline void window_middle(const double *history, int p,
                                                                                           Sums &sums) {
    const int first = (p + 1) & 1;
    const double *row = history + kHistoryColumnStride * first + 16;
    const double *phases = &kSynthesisWindowColumns.middle[size_t(16 - p + first)];
    __m128d middle = _mm_setzero_pd();
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const __m128d x16 = _mm_load_sd(row + 2 * kHistoryColumnStride * i);
        middle = _mm_fmadd_sd(_mm_load_sd(phases + 2 * i), x16, middle);
    }
    sums.mirrored[0] = _mm512_mask_blend_pd(0x1, sums.mirrored[0], _mm512_castpd128_pd512(middle));
}

// The sums of `Count` histories at the same ring position.
template <int Count>
[[gnu::target("avx512f,avx512bw,avx2,fma"), gnu::always_inline]] inline void window_sums(const double *const *history,
                                                                                         int p, Sums *sums) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    for (int h = 0; h < Count; ++h)
        for (int i = 0; i < 2; ++i) sums[h].direct[i] = sums[h].mirrored[i] = _mm512_setzero_pd();
    // Column k has phase 16 - p + k: consecutive rows of the tables.
    const double *direct_phases = w.direct[size_t(16 - p)].data();
    const double *mirrored_phases = w.mirrored[size_t(16 - p)].data();
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        const double *wd = direct_phases + 16 * k;
        const double *wm = mirrored_phases + 16 * k;
        for (int i = 0; i < 2; ++i) {
            const __m512d direct = _mm512_load_pd(wd + 8 * i), mirrored = _mm512_load_pd(wm + 8 * i);
            for (int h = 0; h < Count; ++h) {
                __m512d x = _mm512_load_pd(history[h] + kHistoryColumnStride * k + 8 * i);
                asm("" : "+v"(x)); // one load for both products (see window_eight_rows, SSE2)
                sums[h].direct[i] = _mm512_fmadd_pd(direct, x, sums[h].direct[i]);
                sums[h].mirrored[i] = _mm512_fmadd_pd(mirrored, x, sums[h].mirrored[i]);
            }
        }
    }
    for (int h = 0; h < Count; ++h) window_middle(history[h], p, sums[h]);
}

// Clipped, then rounded to integers in the current rounding mode or truncated toward
// zero. max before min, with the value first: a NaN becomes -32768 instead of reaching
// the conversion.
template <bool Truncate>
[[gnu::target("avx512f,avx512bw,avx2,fma"), gnu::always_inline]] inline __m256i to_integers(__m512d v) {
    const __m512d clipped = _mm512_min_pd(_mm512_max_pd(v, _mm512_set1_pd(-32768.0)), _mm512_set1_pd(32767.0));
    return Truncate ? _mm512_cvttpd_epi32(clipped) : _mm512_cvtpd_epi32(clipped);
}

// Sixteen samples in output order: the direct ones as they are; the mirrored ones with
// output 16 kept first and the other fifteen (31 down to 17) reversed.
struct Samples {
    __m256i low;  // outputs 0..15
    __m256i high; // outputs 16..31
};

[[gnu::target("avx512f,avx512bw,avx2,fma"), gnu::always_inline]] inline __m512i joined(__m256i low, __m256i high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

template <bool Truncate>
[[gnu::target("avx512f,avx512bw,avx2,fma"), gnu::always_inline]] inline Samples to_samples(const Sums &sums) {
    const __m512i direct = joined(to_integers<Truncate>(sums.direct[0]), to_integers<Truncate>(sums.direct[1]));
    const __m512i mirrored = joined(to_integers<Truncate>(sums.mirrored[0]), to_integers<Truncate>(sums.mirrored[1]));
    const __m512i order = _mm512_setr_epi32(0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    // The values are within the 16-bit range already: narrowing keeps them.
    return {_mm512_cvtepi32_epi16(direct), _mm512_cvtepi32_epi16(_mm512_permutexvar_epi32(order, mirrored))};
}

[[gnu::target("avx512f,avx512bw,avx2,fma"), gnu::always_inline]] inline void store(const Samples &s, PcmRow &row) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(row.data()), s.low);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(row.data() + 16), s.high);
}

template <bool Truncate>
[[gnu::target("avx512f,avx512bw,avx2,fma"), gnu::always_inline]] inline void window_to_samples(const double *history,
                                                                                               int p, PcmRow &row) {
    Sums sums;
    window_sums<1>(&history, p, &sums);
    store(to_samples<Truncate>(sums), row);
}

} // namespace

[[gnu::target("avx512f,avx512bw,avx2,fma")]] void window_history_avx512(const double *history, int p,
                                                                        WindowOutputs &out) {
    Sums sums;
    window_sums<1>(&history, p, &sums);
    _mm512_storeu_pd(out.data(), sums.direct[0]);
    _mm512_storeu_pd(out.data() + 8, sums.direct[1]);
    alignas(64) double mirrored[16];
    _mm512_store_pd(mirrored, sums.mirrored[0]);
    _mm512_store_pd(mirrored + 8, sums.mirrored[1]);
    out[16] = mirrored[0];
    for (size_t m = 1; m < 16; ++m) out[32 - m] = mirrored[m];
}

[[gnu::target("avx512f,avx512bw,avx2,fma")]] void window_history_rounded_avx512(const double *history, int p,
                                                                                PcmRow &samples) {
    window_to_samples<false>(history, p, samples);
}

[[gnu::target("avx512f,avx512bw,avx2,fma")]] void window_history_truncated_avx512(const double *history, int p,
                                                                                  PcmRow &samples) {
    window_to_samples<true>(history, p, samples);
}

[[gnu::target("avx512f,avx512bw,avx2,fma")]] void window_pair_rounded_avx512(const double *first, const double *second,
                                                                             int p, PcmRow &first_samples,
                                                                             PcmRow &second_samples) {
    const double *histories[2] = {first, second};
    Sums sums[2];
    window_sums<2>(histories, p, sums);
    store(to_samples<false>(sums[0]), first_samples);
    store(to_samples<false>(sums[1]), second_samples);
}

[[gnu::target("avx512f,avx512bw,avx2,fma")]] void
window_pair_interleaved_avx512(const double *first, const double *second, int p, int16_t *pcm) {
    const double *histories[2] = {first, second};
    Sums sums[2];
    window_sums<2>(histories, p, sums);
    const Samples a = to_samples<false>(sums[0]), b = to_samples<false>(sums[1]);
    const __m512i left = joined(a.low, a.high), right = joined(b.low, b.high);
    // Within each 128-bit lane: samples 8 q .. 8 q + 3 of both (low) and 8 q + 4 .. 8 q + 7
    // (high); the lanes then go out in the order of their samples.
    const __m512i low = _mm512_unpacklo_epi16(left, right), high = _mm512_unpackhi_epi16(left, right);
    const __m512i first_half = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), high);
    const __m512i second_half = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), high);
    _mm512_storeu_si512(pcm, first_half);
    _mm512_storeu_si512(pcm + 32, second_half);
}

} // namespace sotto::mpeg

#endif
