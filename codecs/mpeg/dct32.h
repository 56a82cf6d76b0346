// The matrixing of the synthesis filter bank as a fast 32-point DCT-II:
// out[m] = sum over k of in[k] * cos(m (2k + 1) pi / 64), m = 0..31.
#pragma once

namespace sotto::mpeg {

// `in` and `out` may not overlap. Every intermediate is a float.
void dct32(const float *in, float *out);

} // namespace sotto::mpeg
