// The portable windowing kernels and the choice of the fastest ones this processor runs.
#include "codecs/mpeg/synthesis/synthesis_windowing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/integer_rounding.h"

#include "codecs/mpeg/tables/synthesis_window_columns.h"

namespace sotto::mpeg {
namespace {

// One set of kernels, filled by position from the brace lists in fastest_kernels. rounded and
// truncated have the same signature, so swapping them in a list would still compile and only
// change the samples.
struct WindowKernels {
    void (*store)(const float *, double *, double *);
    void (*window)(const double *, int, WindowOutputs &);
    void (*rounded)(const double *, int, PcmRow &);
    void (*truncated)(const double *, int, PcmRow &);
    void (*pair_rounded)(const double *, const double *, int, PcmRow &, PcmRow &);
    void (*pair_interleaved)(const double *, const double *, int, int16_t *);
};

// Where no kernel shares the window between two histories.
template <void (*Rounded)(const double *, int, PcmRow &)>
void window_pair_one_by_one(const double *first, const double *second, int ring_position, PcmRow &first_samples,
                            PcmRow &second_samples) {
    // Rounded is a template argument, so each instantiation is a plain function whose address fits
    // pair_rounded.
    Rounded(first, ring_position, first_samples);
    Rounded(second, ring_position, second_samples);
}

// Left and right samples side by side.
void interleave(const PcmRow &left, const PcmRow &right, int16_t *pcm) {
#if defined(__SSE2__)
    // Each pass takes eight samples per channel: unpacklo pairs the first four, unpackhi the last
    // four. At j = 8 the two stores fill pcm[16..23] and pcm[24..31]. They are unaligned stores
    // because an int16_t pointer promises no 16-byte alignment.
    for (size_t j = 0; j < 32; j += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&left[j]));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&right[j]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pcm + 2 * j), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pcm + 2 * j + 8), _mm_unpackhi_epi16(l, r));
    }
#else
    for (size_t j = 0; j < 32; ++j) {
        pcm[2 * j] = left[j];
        pcm[2 * j + 1] = right[j];
    }
#endif
}

// Where no kernel writes interleaved stereo itself.
template <void (*PairRounded)(const double *, const double *, int, PcmRow &, PcmRow &)>
void window_pair_then_interleave(const double *first, const double *second, int ring_position, int16_t *pcm) {
    PcmRow first_samples, second_samples;
    PairRounded(first, second, ring_position, first_samples, second_samples);
    interleave(first_samples, second_samples, pcm);
}

WindowKernels fastest_kernels() {
#if defined(__x86_64__) || defined(__i386__)
    // Tested widest first, since the first match wins. This set also borrows store_matrixing_avx2,
    // so the test may hold only on processors that run AVX2 too.
    if (avx512_available())
        return {store_matrixing_avx2,          window_history_avx512,
                window_history_rounded_avx512, window_history_truncated_avx512,
                window_pair_rounded_avx512,    window_pair_interleaved_avx512};
    if (avx2_available())
        return {store_matrixing_avx2,        window_history_avx2,
                window_history_rounded_avx2, window_history_truncated_avx2,
                window_pair_rounded_avx2,    window_pair_then_interleave<window_pair_rounded_avx2>};
    return {store_matrixing_portable,
            window_history_sse2,
            window_history_rounded_sse2,
            window_history_truncated_sse2,
            window_pair_one_by_one<window_history_rounded_sse2>,
            window_pair_interleaved_sse2};
#else
    return {store_matrixing_portable,
            window_history_scalar,
            window_history_rounded_scalar,
            window_history_truncated_scalar,
            window_pair_one_by_one<window_history_rounded_scalar>,
            window_pair_then_interleave<window_pair_one_by_one<window_history_rounded_scalar>>};
#endif
}

const WindowKernels &kernels() {
    // A function-local static: the processor is examined on the first call only, and the
    // initialization is thread-safe. The table never changes afterwards, so callers may keep the
    // pointers they fetch from it.
    static const WindowKernels chosen = fastest_kernels();
    return chosen;
}

using Floats4 = float __attribute__((vector_size(16)));
using AlignedDoubles4 = double __attribute__((vector_size(32), may_alias));

// Four floats from `from`, widened, to the 32-byte aligned `to`; with `reverse` in the
// opposite order and negated (from[3] lands at to[0]).
void widen_four(const float *from, double *to, bool reverse) {
    // Copied with memcpy because `from` is only float-aligned; the store through AlignedDoubles4
    // does rely on the 32-byte alignment of `to`.
    Floats4 v;
    std::memcpy(&v, from, sizeof v);
    // Floats 1, 2, 3, 4 become -4, -3, -2, -1.
    if (reverse) v = -__builtin_shufflevector(v, v, 3, 2, 1, 0);
    *reinterpret_cast<AlignedDoubles4 *>(to) = __builtin_convertvector(v, AlignedDoubles4);
}

} // namespace

// Rows 0..15 of the current column take dct[16..31]; rows 0..16 of the other column take dct[16]
// down to dct[0], negated. At r = 4, current rows 4..7 get dct[20..23], while the other column
// reads dct[9..12] and stores -dct[12], -dct[11], -dct[10], -dct[9].
void store_matrixing_portable(const float *dct, double *current_column, double *other_column) {
    for (int r = 0; r < 16; r += 4) {
        widen_four(dct + 16 + r, current_column + r, false);
        widen_four(dct + 13 - r, other_column + r, true); // dct[16 - r] .. dct[13 - r]
    }
    other_column[16] = -double(dct[0]);
    // The window reads row 16 of all sixteen columns, this one included; zero adds nothing to
    // out[16].
    current_column[16] = 0.0;
}

MatrixingStore matrixing_store() { return kernels().store; }

// Sums the sixteen columns, each weighted by its own window column. Rows 1..15 are used twice: row
// m feeds out[m] through direct and out[32 - m] through mirrored, so row 1 reaches out[1] and
// out[31]. Row 0 feeds only out[0], and row 16 only out[16].
void window_history_scalar(const double *history, int ring_position, WindowOutputs &out) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    out.fill(0.0);
    for (int k = 0; k < 16; ++k) {
        const double *column = history + kHistoryColumnStride * k;
        // Rotates the window instead of the history: the column just stored, k = ring_position,
        // gets index 16 in every call. At ring position 3, k = 3 gives 16, k = 4 (one call older)
        // gives 17, and k = 2 (the oldest) gives 15. With ring_position in 0..15 the index stays
        // within 1..31, so no wrap is needed.
        const size_t a = size_t(16 - ring_position + k);
        for (size_t j = 0; j < 16; ++j) out[j] += w.direct[a][j] * column[j];
        out[16] += w.middle[a] * column[16];
        for (size_t m = 1; m < 16; ++m) out[32 - m] += w.mirrored[a][m] * column[m];
    }
}

void window_history_rounded_scalar(const double *history, int ring_position, PcmRow &samples) {
    WindowOutputs out;
    window_history_scalar(history, ring_position, out);
    // Clamped before the conversion, since a double outside the int16_t range has no defined
    // result there; 40000.0 becomes 32767. Both limits are whole numbers, so rounding cannot leave
    // the range again.
    for (size_t j = 0; j < 32; ++j) samples[j] = int16_t(round_to_integer(std::clamp(out[j], -32768.0, 32767.0)));
}

void window_history_truncated_scalar(const double *history, int ring_position, PcmRow &samples) {
    WindowOutputs out;
    window_history_scalar(history, ring_position, out);
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    for (size_t j = 0; j < 32; ++j) samples[j] = int16_t(std::clamp(out[j], -32768.0, 32767.0));
}

void window_history(const double *history, int ring_position, WindowOutputs &out) {
    kernels().window(history, ring_position, out);
}

void window_history_rounded(const double *history, int ring_position, PcmRow &samples) {
    kernels().rounded(history, ring_position, samples);
}

void window_history_truncated(const double *history, int ring_position, PcmRow &samples) {
    kernels().truncated(history, ring_position, samples);
}

void window_pair_rounded(const double *first, const double *second, int ring_position, PcmRow &first_samples,
                         PcmRow &second_samples) {
    // One ring position serves both histories, so the two channels must be in step before they are
    // paired.
    kernels().pair_rounded(first, second, ring_position, first_samples, second_samples);
}

void window_pair_interleaved(const double *first, const double *second, int ring_position, int16_t *pcm) {
    kernels().pair_interleaved(first, second, ring_position, pcm);
}

// For loops over many slots, which can then call the kernel without going through kernels() each
// time.
PairInterleavedKernel window_pair_interleaved_kernel() { return kernels().pair_interleaved; }

} // namespace sotto::mpeg
