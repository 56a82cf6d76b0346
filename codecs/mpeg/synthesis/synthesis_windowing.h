// Windowing of the synthesis history: the 32 outputs of one call.
//
// The history buffer is column-major, 16 columns of 17 rows (column k at
// kHistoryColumnStride k). Output j (0..16) is the sum over k = 0..15 of
// win[j][(k - p) mod 16] * X[j][k], output
// 32 - m (1..15) the sum of (-1)^a win[m][15 - a] * X[m][k] with a = (k - p) mod 16.
// Every sum runs over k in increasing order, one double-precision addition per term,
// whatever the instruction set: the kernels compute all outputs side by side, one column
// at a time, so that they vectorise without reordering any sum.
//
// Row 16 is zero in the columns of the parity of p (the matrixing stores V[16] = 0
// there), so output 16 only needs the other eight. The vector kernels skip those terms;
// that leaves every sum as it is, since a sum that starts at +0 never becomes -0 and
// adding a zero to anything else changes nothing.
#pragma once

#include <array>
#include <cstdint>

namespace sotto::mpeg {

// The history holds float values widened to double, so that the double-precision
// products read them without a conversion. Its columns start 192 bytes apart: in a
// 64-byte aligned buffer every load of eight, four or two rows stays within one cache line.
inline constexpr int kHistoryColumnStride = 24;
inline constexpr int kHistorySize = 16 * kHistoryColumnStride;

using WindowOutputs = std::array<double, 32>;
using PcmRow = std::array<int16_t, 32>;

// A kernel that stores the matrixing result of one call, dct[0..31] (synthesis.cpp), as
// column p of the current history buffer (V[r] = dct[16 + r] for r < 16, V[16] = 0) and
// of the other one (V[32 + r] = -dct[16 - r] for r = 0..16), widened to double. Both
// columns are 64-byte aligned. matrixing_store gives the fastest this processor runs.
using MatrixingStore = void (*)(const float *dct, double *current_column, double *other_column);
MatrixingStore matrixing_store();
void store_matrixing_portable(const float *dct, double *current_column, double *other_column);
void store_matrixing_avx2(const float *dct, double *current_column, double *other_column);

// The outputs out[0..31] of the history buffer at ring position p.
void window_history(const double *history, int ring_position, WindowOutputs &out);

// The same outputs as 16-bit samples: clipped to -32768..32767, then rounded to the
// nearest integer, ties to even (the processor's default rounding mode) ...
void window_history_rounded(const double *history, int ring_position, PcmRow &samples);
// ... or truncated toward zero (the reduced output rates).
void window_history_truncated(const double *history, int ring_position, PcmRow &samples);
// Two histories at the same ring position (the two channels of a stereo stream), rounded
// as window_history_rounded: they share the window.
void window_pair_rounded(const double *first, const double *second, int ring_position, PcmRow &first_samples,
                         PcmRow &second_samples);
// The same samples written as interleaved stereo: first's sample j at pcm[2 j], second's
// at pcm[2 j + 1].
void window_pair_interleaved(const double *first, const double *second, int ring_position, int16_t *pcm);
// The kernel behind window_pair_interleaved, for loops that call it slot after slot.
using PairInterleavedKernel = void (*)(const double *first, const double *second, int ring_position, int16_t *pcm);
PairInterleavedKernel window_pair_interleaved_kernel();

// The kernels behind these, for tests that compare them. The scalar ones are the
// plain statement of the sums and the rounding; the others must give the same bits.
void window_history_scalar(const double *history, int ring_position, WindowOutputs &out);
void window_history_rounded_scalar(const double *history, int ring_position, PcmRow &samples);
void window_history_truncated_scalar(const double *history, int ring_position, PcmRow &samples);
void window_history_sse2(const double *history, int ring_position, WindowOutputs &out);
void window_history_rounded_sse2(const double *history, int ring_position, PcmRow &samples);
void window_history_truncated_sse2(const double *history, int ring_position, PcmRow &samples);
void window_pair_interleaved_sse2(const double *first, const double *second, int ring_position, int16_t *pcm);
bool avx2_available();
void window_history_avx2(const double *history, int ring_position, WindowOutputs &out);
void window_history_rounded_avx2(const double *history, int ring_position, PcmRow &samples);
void window_history_truncated_avx2(const double *history, int ring_position, PcmRow &samples);
void window_pair_rounded_avx2(const double *first, const double *second, int ring_position, PcmRow &first_samples,
                              PcmRow &second_samples);
bool avx512_available();
void window_history_avx512(const double *history, int ring_position, WindowOutputs &out);
void window_history_rounded_avx512(const double *history, int ring_position, PcmRow &samples);
void window_history_truncated_avx512(const double *history, int ring_position, PcmRow &samples);
void window_pair_rounded_avx512(const double *first, const double *second, int ring_position, PcmRow &first_samples,
                                PcmRow &second_samples);
void window_pair_interleaved_avx512(const double *first, const double *second, int ring_position, int16_t *pcm);

} // namespace sotto::mpeg
