// Windowing with AVX2 and FMA, four outputs per register, for the processors that have
// them. A fused multiply-add into a double sum rounds like the separate multiply and add
// here: the product of two floats is exact in double precision.
#include "codecs/mpeg/synthesis/synthesis_windowing.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>

#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/tables/synthesis_window_columns.h"

namespace sotto::mpeg {

bool avx2_available() { return SOTTO_CPU_SUPPORTS("avx2") && SOTTO_CPU_SUPPORTS("fma"); }

namespace {

// The sums of one call: direct[i] lane l is output 4 i + l; mirrored[i] lane l is output
// 32 - (4 i + l), except lane 0 of mirrored[0], which holds output 16.
struct Sums {
    __m256d direct[4];
    __m256d mirrored[4];
};

// Rows First .. First + 7 of the direct and mirrored sums of `Count` histories at the
// same ring position. The histories share every load of the window.
template <int First, int Count>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void window_rows(const double *const *history, int p,
                                                                        Sums *sums) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    constexpr int base = First / 4;
    for (int h = 0; h < Count; ++h)
        for (int i = base; i < base + 2; ++i) sums[h].direct[i] = sums[h].mirrored[i] = _mm256_setzero_pd();
    // Column k has phase 16 - p + k: consecutive rows of the tables.
    const double *direct_phases = w.direct[size_t(16 - p)].data() + First;
    const double *mirrored_phases = w.mirrored[size_t(16 - p)].data() + First;
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        const double *wd = direct_phases + 16 * k;
        const double *wm = mirrored_phases + 16 * k;
        for (int i = 0; i < 2; ++i) {
            const __m256d direct = _mm256_load_pd(wd + 4 * i), mirrored = _mm256_load_pd(wm + 4 * i);
            for (int h = 0; h < Count; ++h) {
                __m256d x = _mm256_load_pd(history[h] + kHistoryColumnStride * k + First + 4 * i);
                asm("" : "+x"(x)); // one load for both products (see window_eight_rows, SSE2)
                sums[h].direct[base + i] = _mm256_fmadd_pd(direct, x, sums[h].direct[base + i]);
                sums[h].mirrored[base + i] = _mm256_fmadd_pd(mirrored, x, sums[h].mirrored[base + i]);
            }
        }
    }
}

// Output 16 into lane 0 of the mirrored sums (output 32, which does not exist).
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void window_middle(const double *history, int p, Sums &sums) {
    // Row 16 of every second column, from the first of the other parity than p.
    const int first = (p + 1) & 1;
    const double *row = history + kHistoryColumnStride * first + 16;
    const double *phases = &kSynthesisWindowColumns.middle[size_t(16 - p + first)];
    __m128d middle = _mm_setzero_pd();
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const __m128d x16 = _mm_load_sd(row + 2 * kHistoryColumnStride * i);
        middle = _mm_fmadd_sd(_mm_load_sd(phases + 2 * i), x16, middle);
    }
    sums.mirrored[0] = _mm256_blend_pd(sums.mirrored[0], _mm256_castpd128_pd256(middle), 0x1);
}

// Eight rows at a time keep the sums and samples of two histories in the sixteen
// registers.
template <int Count>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void window_sums(const double *const *history, int p,
                                                                        Sums *sums) {
    window_rows<0, Count>(history, p, sums);
    window_rows<8, Count>(history, p, sums);
    for (int h = 0; h < Count; ++h) window_middle(history[h], p, sums[h]);
}

[[gnu::target("avx2,fma"), gnu::always_inline]] inline Sums window_sums(const double *history, int p) {
    Sums sums;
    window_sums<1>(&history, p, &sums);
    return sums;
}

// Clipped, then rounded to integers in the current rounding mode or truncated toward
// zero. max before min, with the value first: a NaN becomes -32768 instead of reaching
// the conversion.
template <bool Truncate> [[gnu::target("avx2,fma"), gnu::always_inline]] inline __m128i to_integers(__m256d v) {
    const __m256d clipped = _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-32768.0)), _mm256_set1_pd(32767.0));
    return Truncate ? _mm256_cvttpd_epi32(clipped) : _mm256_cvtpd_epi32(clipped);
}

// Eight samples: a's four, then b's four.
template <bool Truncate> [[gnu::target("avx2,fma"), gnu::always_inline]] inline __m128i packed(__m256d a, __m256d b) {
    return _mm_packs_epi32(to_integers<Truncate>(a), to_integers<Truncate>(b));
}

template <bool Truncate>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void sums_to_samples(const Sums &sums, PcmRow &samples) {
    const __m128i low = packed<Truncate>(sums.direct[0], sums.direct[1]);
    const __m128i high = packed<Truncate>(sums.direct[2], sums.direct[3]);
    // m = [out16, out31, ..., out25] and n = [out24, ..., out17] (lane order of the sums).
    const __m128i m = packed<Truncate>(sums.mirrored[0], sums.mirrored[1]);
    const __m128i n = packed<Truncate>(sums.mirrored[2], sums.mirrored[3]);
    const __m128i reverse = _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    const __m128i m_reversed = _mm_shuffle_epi8(m, reverse); // out25 .. out31, out16
    const __m128i n_reversed = _mm_shuffle_epi8(n, reverse); // out17 .. out24
    // out16 .. out23 and out24 .. out31: each half moved on by one sample.
    const __m128i upper_low = _mm_alignr_epi8(n_reversed, m_reversed, 14);
    const __m128i upper_high = _mm_alignr_epi8(m_reversed, n_reversed, 14);
    auto *at = reinterpret_cast<__m128i *>(samples.data());
    _mm_storeu_si128(at, low);
    _mm_storeu_si128(at + 1, high);
    _mm_storeu_si128(at + 2, upper_low);
    _mm_storeu_si128(at + 3, upper_high);
}

template <bool Truncate>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void window_to_samples(const double *history, int p,
                                                                              PcmRow &samples) {
    sums_to_samples<Truncate>(window_sums(history, p), samples);
}

} // namespace

[[gnu::target("avx2,fma")]] void store_matrixing_avx2(const float *dct, double *current_column, double *other_column) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int r = 0; r < 16; r += 4) {
        _mm256_store_pd(current_column + r, _mm256_cvtps_pd(_mm_loadu_ps(dct + 16 + r)));
        const __m128 forward = _mm_loadu_ps(dct + 13 - r); // dct[13 - r .. 16 - r]
        const __m128 turned = _mm_xor_ps(_mm_shuffle_ps(forward, forward, 0x1B), sign);
        _mm256_store_pd(other_column + r, _mm256_cvtps_pd(turned));
    }
    other_column[16] = -double(dct[0]);
    current_column[16] = 0.0;
}

[[gnu::target("avx2,fma")]] void window_history_avx2(const double *history, int p, WindowOutputs &out) {
    const Sums sums = window_sums(history, p);
    for (int i = 0; i < 4; ++i) _mm256_storeu_pd(out.data() + 4 * i, sums.direct[i]);
    // Reversed, mirrored vector i lands at 29 - 4 i; vector 0 brings output 16 along.
    for (int i = 1; i < 4; ++i)
        _mm256_storeu_pd(out.data() + 29 - 4 * i, _mm256_permute4x64_pd(sums.mirrored[i], 0x1B));
    alignas(32) double first[4];
    _mm256_store_pd(first, sums.mirrored[0]);
    out[16] = first[0];
    out[31] = first[1];
    out[30] = first[2];
    out[29] = first[3];
}

[[gnu::target("avx2,fma")]] void window_history_rounded_avx2(const double *history, int p, PcmRow &samples) {
    window_to_samples<false>(history, p, samples);
}

[[gnu::target("avx2,fma")]] void window_history_truncated_avx2(const double *history, int p, PcmRow &samples) {
    window_to_samples<true>(history, p, samples);
}

[[gnu::target("avx2,fma")]] void window_pair_rounded_avx2(const double *first, const double *second, int p,
                                                          PcmRow &first_samples, PcmRow &second_samples) {
    const double *histories[2] = {first, second};
    Sums sums[2];
    window_sums<2>(histories, p, sums);
    sums_to_samples<false>(sums[0], first_samples);
    sums_to_samples<false>(sums[1], second_samples);
}

} // namespace sotto::mpeg

#endif
