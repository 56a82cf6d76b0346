// Windowing of the synthesis history: the 32 outputs of one call.
//
// The history buffer is column-major, 16 columns of 17 rows (column k at 17 k). Output
// j (0..16) is the sum over k = 0..15 of win[j][(k - p) mod 16] * X[j][k], output
// 32 - m (1..15) the sum of (-1)^a win[m][15 - a] * X[m][k] with a = (k - p) mod 16.
// Every sum runs over k in increasing order, one double-precision addition per term,
// whatever the instruction set: the kernels compute all outputs side by side, one column
// at a time, so that they vectorise without reordering any sum.
#pragma once

#include <array>

namespace sotto::mpeg {

using WindowOutputs = std::array<double, 32>;

// The outputs out[0..31] of the history buffer at ring position p.
void window_history(const float *history, int ring_position, WindowOutputs &out);

// The kernels behind window_history, for tests that compare them. The scalar one is
// the plain statement of the sums; the others must give the same bits.
void window_history_scalar(const float *history, int ring_position, WindowOutputs &out);
void window_history_sse2(const float *history, int ring_position, WindowOutputs &out);
bool avx2_available();
void window_history_avx2(const float *history, int ring_position, WindowOutputs &out);

} // namespace sotto::mpeg
