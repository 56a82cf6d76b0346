// The matrixing of the synthesis filter bank as a fast 32-point DCT-II:
// out[m] = sum over k of in[k] * cos(m (2k + 1) pi / 64), m = 0..31.
#pragma once

#include <cstddef>

namespace sotto::mpeg {

// `in` and `out` may not overlap. Every intermediate is a float.
void dct32(const float *in, float *out);

// Two transforms at once, as dct32(in_first, out_first) and dct32(in_second, out_second).
void dct32_pair(const float *in_first, const float *in_second, float *out_first, float *out_second);

// Transforms of many rows given by columns: input k of transform t is
// columns[k * stride + t] (the samples of subband k in consecutive time slots), for t
// below `count`, a multiple of 4. Transform t's output goes to rows[32 t .. 32 t + 31].
void dct32_columns(const float *columns, size_t stride, int count, float *rows);

// Transforms of `count` consecutive rows (any count): row t is in[32 t .. 32 t + 31] and its
// output goes to out[32 t .. 32 t + 31]. `in` and `out` may not overlap.
void dct32_rows(const float *in, int count, float *out);

// The transform written as the plain recursion, one value at a time. dct32 performs
// exactly its operations, so both give the same bits.
void dct32_scalar(const float *in, float *out);

} // namespace sotto::mpeg
