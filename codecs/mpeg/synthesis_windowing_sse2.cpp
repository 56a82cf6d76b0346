// Windowing with SSE2, two outputs per register: every x86-64 processor runs it.
#include "codecs/mpeg/synthesis_windowing.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstddef>

#include "codecs/mpeg/tables/synthesis_window_columns.h"

namespace sotto::mpeg {
namespace {

// Outputs first .. first + 7 and their mirrored partners 32 - first - 7 .. 32 - first,
// one column at a time: twelve registers of sums and samples fit in the sixteen.
template <int First>
[[gnu::always_inline]] inline void window_eight_rows(const float *history, int p, WindowOutputs &out) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    __m128d direct[4], mirrored[4];
    for (int i = 0; i < 4; ++i) direct[i] = mirrored[i] = _mm_setzero_pd();
    // Column k has phase 16 - p + k: consecutive rows of the tables.
    const double *direct_phases = w.direct[size_t(16 - p)].data() + First;
    const double *mirrored_phases = w.mirrored[size_t(16 - p)].data() + First;
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        const float *column = history + 17 * k + First;
        const __m128 low = _mm_loadu_ps(column), high = _mm_loadu_ps(column + 4);
        const __m128d x[4] = {_mm_cvtps_pd(low), _mm_cvtps_pd(_mm_movehl_ps(low, low)), _mm_cvtps_pd(high),
                              _mm_cvtps_pd(_mm_movehl_ps(high, high))};
        const double *wd = direct_phases + 16 * k;
        const double *wm = mirrored_phases + 16 * k;
        for (int i = 0; i < 4; ++i) {
            direct[i] = _mm_add_pd(direct[i], _mm_mul_pd(_mm_load_pd(wd + 2 * i), x[i]));
            mirrored[i] = _mm_add_pd(mirrored[i], _mm_mul_pd(_mm_load_pd(wm + 2 * i), x[i]));
        }
    }
    alignas(16) double sums[8];
    for (int i = 0; i < 4; ++i) _mm_store_pd(sums + 2 * i, direct[i]);
    for (int r = 0; r < 8; ++r) out[size_t(First + r)] = sums[r];
    for (int i = 0; i < 4; ++i) _mm_store_pd(sums + 2 * i, mirrored[i]);
    for (int r = First == 0 ? 1 : 0; r < 8; ++r) out[size_t(32 - First - r)] = sums[r];
}

double window_middle_row(const float *history, int p) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    // Row 16 of every second column, from the first of the other parity than p.
    const int first = (p + 1) & 1;
    const double *phases = &w.middle[size_t(16 - p + first)];
    const float *row = history + 17 * first + 16;
    double sum = 0.0;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) sum += phases[2 * i] * double(row[34 * i]);
    return sum;
}

} // namespace

void window_history_sse2(const float *history, int ring_position, WindowOutputs &out) {
    window_eight_rows<0>(history, ring_position, out);
    window_eight_rows<8>(history, ring_position, out);
    out[16] = window_middle_row(history, ring_position);
}

namespace {

template <bool Truncate>
void window_to_samples(const float *history, int ring_position, PcmRow &samples) {
    WindowOutputs out;
    window_history_sse2(history, ring_position, out);
    const __m128d low = _mm_set1_pd(-32768.0), high = _mm_set1_pd(32767.0);
    for (size_t j = 0; j < 32; j += 8) {
        __m128i words[4];
        for (size_t i = 0; i < 4; ++i) {
            // max before min, with the value first: a NaN becomes -32768 instead of
            // reaching the conversion.
            const __m128d clipped = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(&out[j + 2 * i]), low), high);
            words[i] = Truncate ? _mm_cvttpd_epi32(clipped) : _mm_cvtpd_epi32(clipped);
        }
        const __m128i lanes = _mm_packs_epi32(_mm_unpacklo_epi64(words[0], words[1]),
                                              _mm_unpacklo_epi64(words[2], words[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&samples[j]), lanes);
    }
}

} // namespace

void window_history_rounded_sse2(const float *history, int ring_position, PcmRow &samples) {
    window_to_samples<false>(history, ring_position, samples);
}

void window_history_truncated_sse2(const float *history, int ring_position, PcmRow &samples) {
    window_to_samples<true>(history, ring_position, samples);
}

} // namespace sotto::mpeg

#endif
