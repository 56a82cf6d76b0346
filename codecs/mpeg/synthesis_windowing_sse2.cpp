// Windowing with SSE2, two outputs per register: every x86-64 processor runs it.
#include "codecs/mpeg/synthesis_windowing.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstddef>

#include "codecs/mpeg/tables/synthesis_window_columns.h"

namespace sotto::mpeg {
namespace {

// Outputs first .. first + 7 (direct[i] lanes: outputs first + 2 i, first + 2 i + 1) and
// their mirrored partners 32 - first .. 32 - first - 7 (mirrored[i] lanes: outputs
// 32 - first - 2 i, 32 - first - 2 i - 1; for first 0 the lane of output 32 is unused).
struct EightRows {
    __m128d direct[4];
    __m128d mirrored[4];
};

// One column at a time, each history value loaded once for its two products. The loop
// over the columns stays rolled: unrolled, the compiler's schedule runs out of registers.
template <int First>
[[gnu::always_inline]] inline EightRows window_eight_rows(const double *history, int p) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    EightRows sums;
    for (int i = 0; i < 4; ++i) sums.direct[i] = sums.mirrored[i] = _mm_setzero_pd();
    // Column k has phase 16 - p + k: consecutive rows of the tables.
    const double *direct_phases = w.direct[size_t(16 - p)].data() + First;
    const double *mirrored_phases = w.mirrored[size_t(16 - p)].data() + First;
#pragma GCC unroll 1
    for (int k = 0; k < 16; ++k) {
        const double *column = history + kHistoryColumnStride * k + First;
        const double *wd = direct_phases + 16 * k;
        const double *wm = mirrored_phases + 16 * k;
        for (int i = 0; i < 4; ++i) {
            __m128d x = _mm_load_pd(column + 2 * i);
            // Kept in its register for both products: the compiler would load it a
            // second time, and loads, more than the arithmetic, bound these kernels.
            asm("" : "+x"(x));
            sums.direct[i] = _mm_add_pd(sums.direct[i], _mm_mul_pd(x, _mm_load_pd(wd + 2 * i)));
            sums.mirrored[i] = _mm_add_pd(sums.mirrored[i], _mm_mul_pd(x, _mm_load_pd(wm + 2 * i)));
        }
    }
    return sums;
}

double window_middle_row(const double *history, int p) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    // Row 16 of every second column, from the first of the other parity than p.
    const int first = (p + 1) & 1;
    const double *phases = &w.middle[size_t(16 - p + first)];
    const double *row = history + kHistoryColumnStride * first + 16;
    double sum = 0.0;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) sum += phases[2 * i] * row[2 * kHistoryColumnStride * i];
    return sum;
}

void store_rows(const EightRows &sums, int first, WindowOutputs &out) {
    alignas(16) double values[8];
    for (int i = 0; i < 4; ++i) _mm_store_pd(values + 2 * i, sums.direct[i]);
    for (int r = 0; r < 8; ++r) out[size_t(first + r)] = values[r];
    for (int i = 0; i < 4; ++i) _mm_store_pd(values + 2 * i, sums.mirrored[i]);
    for (int r = first == 0 ? 1 : 0; r < 8; ++r) out[size_t(32 - first - r)] = values[r];
}

// Clipped, then rounded in the current rounding mode or truncated toward zero, as eight
// 16-bit samples in lane order. max before min, with the value first: a NaN becomes
// -32768 instead of reaching the conversion.
template <bool Truncate>
[[gnu::always_inline]] inline __m128i to_samples(const __m128d *sums) {
    const __m128d low = _mm_set1_pd(-32768.0), high = _mm_set1_pd(32767.0);
    __m128i words[4];
    for (int i = 0; i < 4; ++i) {
        const __m128d clipped = _mm_min_pd(_mm_max_pd(sums[i], low), high);
        words[i] = Truncate ? _mm_cvttpd_epi32(clipped) : _mm_cvtpd_epi32(clipped);
    }
    return _mm_packs_epi32(_mm_unpacklo_epi64(words[0], words[1]), _mm_unpacklo_epi64(words[2], words[3]));
}

// The eight 16-bit lanes of v in reverse order.
inline __m128i reversed(__m128i v) {
    v = _mm_shuffle_epi32(v, 0x1B);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
}

template <bool Truncate>
void window_to_samples(const double *history, int p, PcmRow &samples) {
    const EightRows rows0 = window_eight_rows<0>(history, p);
    const EightRows rows8 = window_eight_rows<8>(history, p);
    __m128d upper[4] = {rows0.mirrored[0], rows0.mirrored[1], rows0.mirrored[2], rows0.mirrored[3]};
    // Output 16 takes the lane of output 32, which does not exist.
    upper[0] = _mm_move_sd(upper[0], _mm_set_sd(window_middle_row(history, p)));
    auto *at = reinterpret_cast<__m128i *>(samples.data());
    _mm_storeu_si128(at, to_samples<Truncate>(rows0.direct));
    _mm_storeu_si128(at + 1, to_samples<Truncate>(rows8.direct));
    const __m128i a = reversed(to_samples<Truncate>(rows8.mirrored)); // outputs 17 .. 24
    const __m128i b = reversed(to_samples<Truncate>(upper));          // outputs 25 .. 31, 16
    _mm_storeu_si128(at + 2, _mm_or_si128(_mm_srli_si128(b, 14), _mm_slli_si128(a, 2)));
    _mm_storeu_si128(at + 3, _mm_or_si128(_mm_srli_si128(a, 14), _mm_slli_si128(b, 2)));
}

} // namespace

void window_history_sse2(const double *history, int ring_position, WindowOutputs &out) {
    store_rows(window_eight_rows<0>(history, ring_position), 0, out);
    store_rows(window_eight_rows<8>(history, ring_position), 8, out);
    out[16] = window_middle_row(history, ring_position);
}

void window_history_rounded_sse2(const double *history, int ring_position, PcmRow &samples) {
    window_to_samples<false>(history, ring_position, samples);
}

void window_history_truncated_sse2(const double *history, int ring_position, PcmRow &samples) {
    window_to_samples<true>(history, ring_position, samples);
}

} // namespace sotto::mpeg

#endif
