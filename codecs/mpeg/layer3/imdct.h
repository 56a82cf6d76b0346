// Fast inverse MDCTs of the Layer III hybrid filter bank. Both deliver their outputs
// scaled by a known cosine per output line, which the IMDCT window tables divide out.
#pragma once

namespace sotto::mpeg {

// 18 coefficients -> 36 outputs: out[i] = 2 cos(pi (2i + 19) / 72) *
// sum_k in[k] cos(pi (2i + 19)(2k + 1) / 72).
void imdct36(const float *in, float *out);

// 6 coefficients read at in[0], in[stride], ... -> 12 outputs: out[i] =
// 2 cos(pi (2i + 7) / 24) * sum_k in[k * stride] cos(pi (2i + 7)(2k + 1) / 24).
void imdct12(const float *in, int stride, float *out);

} // namespace sotto::mpeg
