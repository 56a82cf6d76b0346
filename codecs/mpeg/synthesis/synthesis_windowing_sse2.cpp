// Windowing with SSE2, two outputs per register: every x86-64 processor runs it.
//
// Without fused multiply-adds every term costs a multiplication and an addition, and
// those two are the work that bounds this kernel; everything else is kept out of their
// way: the loop over the columns runs five columns a round, the first column's products
// start the sums instead of being added to zeros, the samples are clipped with one
// comparison, and the pair kernel writes interleaved stereo straight from its registers.
#include "codecs/mpeg/synthesis/synthesis_windowing.h"

#include <cstddef>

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

// The two products of one history column for two neighbouring rows.
struct Products {
    __m128d direct, mirrored;
};

[[gnu::always_inline]] inline Products column_products(const double *column, const double *wd, const double *wm) {
    __m128d x = _mm_load_pd(column);
    // Kept in its register for both products: the compiler would load it a second time.
    asm("" : "+x"(x));
    return {_mm_mul_pd(x, _mm_load_pd(wd)), _mm_mul_pd(x, _mm_load_pd(wm))};
}

// The mirrored table lies at a fixed distance from the direct one, so that one pointer
// addresses both.
constexpr ptrdiff_t kMirroredOffset =
    ptrdiff_t(offsetof(SynthesisWindowColumns, mirrored) - offsetof(SynthesisWindowColumns, direct)) /
    ptrdiff_t(sizeof(double));

// Starting a sum with its first product instead of adding that to +0 gives the same sum,
// except that a sum of zeros may end as -0 instead of +0: no sample tells them apart, and
// the double outputs add +0 once more (store_rows).
template <int First> [[gnu::always_inline]] inline EightRows window_eight_rows(const double *history, int p) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    EightRows sums;
    // Column k has phase 16 - p + k: consecutive rows of the tables.
    const double *wd = w.direct[size_t(16 - p)].data() + First;
    const double *column = history + First;
    // Opaque to the compiler, so that it does not keep the window's values (in registers
    // or on the stack) from the first history to the second in the pair kernels.
    asm("" : "+r"(wd));
    for (int i = 0; i < 4; ++i) {
        const Products first = column_products(column + 2 * i, wd + 2 * i, wd + kMirroredOffset + 2 * i);
        sums.direct[i] = first.direct;
        sums.mirrored[i] = first.mirrored;
    }
    // Five columns a round: unrolled further, the compiler's schedule runs out of
    // registers.
#pragma GCC unroll 5
    for (int k = 1; k < 16; ++k) {
        column += kHistoryColumnStride;
        wd += 16;
        for (int i = 0; i < 4; ++i) {
            const Products next = column_products(column + 2 * i, wd + 2 * i, wd + kMirroredOffset + 2 * i);
            sums.direct[i] = _mm_add_pd(sums.direct[i], next.direct);
            sums.mirrored[i] = _mm_add_pd(sums.mirrored[i], next.mirrored);
        }
    }
    return sums;
}

// Row 16 of every second column, from the first of the other parity than p.
double window_middle_row(const double *history, int p) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    const int first = (p + 1) & 1;
    const double *phases = &w.middle[size_t(16 - p + first)];
    const double *row = history + kHistoryColumnStride * first + 16;
    double sum = phases[0] * row[0];
#pragma GCC unroll 8
    for (int i = 1; i < 8; ++i) sum += phases[2 * i] * row[2 * kHistoryColumnStride * i];
    return sum;
}

void store_rows(const EightRows &sums, int first, WindowOutputs &out) {
    const __m128d zero = _mm_setzero_pd();
    alignas(16) double values[8];
    for (int i = 0; i < 4; ++i) _mm_store_pd(values + 2 * i, _mm_add_pd(sums.direct[i], zero));
    for (int r = 0; r < 8; ++r) out[size_t(first + r)] = values[r];
    for (int i = 0; i < 4; ++i) _mm_store_pd(values + 2 * i, _mm_add_pd(sums.mirrored[i], zero));
    for (int r = first == 0 ? 1 : 0; r < 8; ++r) out[size_t(32 - first - r)] = values[r];
}

// Rounded in the current rounding mode or truncated toward zero, clipped to 16 bits, as
// eight samples in lane order. Only the upper limit needs a comparison: the conversion
// gives the most negative 32-bit integer for anything below that range (and for a NaN,
// which the comparison passes on as it is), and the packing saturates the rest.
template <bool Truncate> [[gnu::always_inline]] inline __m128i to_samples(const __m128d *sums) {
    const __m128d high = _mm_set1_pd(32767.0);
    __m128i words[4];
    for (int i = 0; i < 4; ++i) {
        const __m128d clipped = _mm_min_pd(high, sums[i]);
        words[i] = Truncate ? _mm_cvttpd_epi32(clipped) : _mm_cvtpd_epi32(clipped);
    }
    return _mm_packs_epi32(_mm_unpacklo_epi64(words[0], words[1]), _mm_unpacklo_epi64(words[2], words[3]));
}

// The eight 16-bit lanes of v in reverse order.
inline __m128i reversed(__m128i v) {
    v = _mm_shuffle_epi32(v, 0x1B);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
}

// The 32 samples of one call, in output order, in four registers.
struct Samples {
    __m128i v[4];
};

// Each half's sums become samples before the next half starts, so that no more than
// two registers of samples wait beside the sums.
template <bool Truncate> [[gnu::always_inline]] inline Samples window_to_samples(const double *history, int p) {
    const EightRows rows0 = window_eight_rows<0>(history, p);
    const __m128i low = to_samples<Truncate>(rows0.direct);           // outputs 0 .. 7
    const __m128i b = reversed(to_samples<Truncate>(rows0.mirrored)); // outputs 25 .. 31, (32)
    const EightRows rows8 = window_eight_rows<8>(history, p);
    const __m128i a = reversed(to_samples<Truncate>(rows8.mirrored)); // outputs 17 .. 24
    // Output 16 alone in the lowest lane, zeros above it.
    const __m128d middle = _mm_set_sd(window_middle_row(history, p));
    const __m128i word = Truncate ? _mm_cvttpd_epi32(_mm_min_sd(_mm_set_sd(32767.0), middle))
                                  : _mm_cvtpd_epi32(_mm_min_sd(_mm_set_sd(32767.0), middle));
    const __m128i sixteen = _mm_packs_epi32(word, _mm_setzero_si128());
    return {{low, to_samples<Truncate>(rows8.direct), _mm_or_si128(sixteen, _mm_slli_si128(a, 2)),
             _mm_or_si128(_mm_srli_si128(a, 14), _mm_slli_si128(b, 2))}};
}

void store(const Samples &samples, PcmRow &row) {
    auto *at = reinterpret_cast<__m128i *>(row.data());
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(at + i, samples.v[i]);
}

} // namespace

void window_history_sse2(const double *history, int ring_position, WindowOutputs &out) {
    store_rows(window_eight_rows<0>(history, ring_position), 0, out);
    store_rows(window_eight_rows<8>(history, ring_position), 8, out);
    out[16] = window_middle_row(history, ring_position) + 0.0;
}

void window_history_rounded_sse2(const double *history, int ring_position, PcmRow &samples) {
    store(window_to_samples<false>(history, ring_position), samples);
}

void window_history_truncated_sse2(const double *history, int ring_position, PcmRow &samples) {
    store(window_to_samples<true>(history, ring_position), samples);
}

void window_pair_interleaved_sse2(const double *first, const double *second, int ring_position, int16_t *pcm) {
    const Samples left = window_to_samples<false>(first, ring_position);
    const Samples right = window_to_samples<false>(second, ring_position);
    auto *at = reinterpret_cast<__m128i *>(pcm);
    for (int i = 0; i < 4; ++i) {
        _mm_storeu_si128(at + 2 * i, _mm_unpacklo_epi16(left.v[i], right.v[i]));
        _mm_storeu_si128(at + 2 * i + 1, _mm_unpackhi_epi16(left.v[i], right.v[i]));
    }
}

} // namespace sotto::mpeg

#endif
