// The fast 36- and 12-point inverse MDCTs, written once for any value type with
// +, - and * (by a value and by a float): plain floats transform one subband, vectors
// of floats several subbands at once, with the same operations in the same order.
//
// The 36-point transform splits into an 18-point DCT-III of the neighbour sums of its
// input; that in turn splits into two 9-point DCT-IIIs on the even and the (summed)
// odd lines. The 12-point transform is the same construction with 3-point DCTs.
// Each transform output equals a DCT output times a sign that the cosine scaling
// factor of that output cancels, so the outputs need no sign flips.
#pragma once

#include "codecs/mpeg/tables/hybrid_filter_bank_tables.h"

namespace sotto::mpeg::imdct_kernel {

// out[n] = sum_{p=0..8} a[p] cos(pi (2n + 1) p / 18), n = 0..8. Outputs n and 8 - n
// share the even-p and odd-p partial sums with opposite signs of the odd part.
template <typename T> inline void dct9(const T *a, T *out) {
    const float c1 = dct9_cosines[1], c2 = dct9_cosines[2], c3 = dct9_cosines[3];
    const float c4 = dct9_cosines[4], c5 = dct9_cosines[5], c6 = dct9_cosines[6];
    const float c7 = dct9_cosines[7], c8 = dct9_cosines[8];

    const T a0_a6 = a[0] + a[6] * c6;
    const T even0 = a0_a6 + a[2] * c2 + a[4] * c4 + a[8] * c8;
    const T even1 = a[0] - a[6] + (a[2] - a[4] - a[8]) * c6;
    const T even2 = a0_a6 - a[2] * c8 - a[4] * c2 + a[8] * c4;
    const T even3 = a0_a6 - a[2] * c4 + a[4] * c8 - a[8] * c2;

    const T odd0 = a[1] * c1 + a[3] * c3 + a[5] * c5 + a[7] * c7;
    const T odd1 = (a[1] - a[5] - a[7]) * c3;
    const T odd2 = a[1] * c5 - a[3] * c3 - a[5] * c7 + a[7] * c1;
    const T odd3 = a[1] * c7 - a[3] * c3 + a[5] * c1 - a[7] * c5;

    out[0] = even0 + odd0;
    out[8] = even0 - odd0;
    out[1] = even1 + odd1;
    out[7] = even1 - odd1;
    out[2] = even2 + odd2;
    out[6] = even2 - odd2;
    out[3] = even3 + odd3;
    out[5] = even3 - odd3;
    out[4] = a[0] - a[2] + a[4] - a[6] + a[8];
}

// 18 coefficients -> 36 outputs, out[i] = 2 cos(pi (2i + 19) / 72) x[i] with
// x[i] = sum_k in[k] cos(pi (2i + 19)(2k + 1) / 72). The outputs come in equal pairs,
// handed over as they are ready instead of stored: emit(n, low, high) for n = 0..8 means
// out[8 - n] = out[9 + n] = low and out[26 - n] = out[27 + n] = high, so that a caller
// can window them and add the overlap while they are still in registers.
template <typename T, typename Emit> inline void imdct36_pairs(const T *in, Emit &&emit) {
    // Neighbour sums s[k] = in[k] + in[k - 1]; the odd ones summed once more.
    T even[9];
    T odd[9];
    even[0] = in[0];
    odd[0] = in[1] + in[0];
    for (int p = 1; p < 9; ++p) {
        even[p] = in[2 * p] + in[2 * p - 1];
        odd[p] = (in[2 * p + 1] + in[2 * p]) + (in[2 * p - 1] + in[2 * p - 2]);
    }

    T e[9];
    T o[9];
    dct9(even, e);
    dct9(odd, o);

    // Unrolled, each factor is a constant operand instead of a value broadcast at run time.
#pragma GCC unroll 9
    for (int n = 0; n < 9; ++n) {
        const T odd_part = o[n] * imdct36_odd_factors[static_cast<std::size_t>(n)];
        emit(n, e[n] - odd_part, e[n] + odd_part);
    }
}

template <typename T> inline void imdct36(const T *in, T *out) {
    imdct36_pairs(in, [out](int n, T low, T high) {
        out[8 - n] = low;
        out[9 + n] = low;
        out[26 - n] = high;
        out[27 + n] = high;
    });
}

// 6 coefficients in[0], in[stride], ... -> 12 outputs, out[i] = 2 cos(pi (2i + 7) / 24) y[i]
// with y[i] = sum_k in[k stride] cos(pi (2i + 7)(2k + 1) / 24).
template <typename T> inline void imdct12(const T *in, int stride, T *out) {
    const T y0 = in[0], y1 = in[stride], y2 = in[2 * stride];
    const T y3 = in[3 * stride], y4 = in[4 * stride], y5 = in[5 * stride];

    const T s1 = y1 + y0, s3 = y3 + y2, s5 = y5 + y4;
    const T even0 = y0, even1 = y2 + y1, even2 = y4 + y3;
    const T odd0 = s1, odd1 = s3 + s1, odd2 = s5 + s3;

    // 3-point DCT-III of both halves: out[n] = sum_p a[p] cos(pi (2n + 1) p / 6).
    const T e_side = even0 + even2 * 0.5f;
    const T e_tilt = even1 * dct3_cosine;
    const T e[3] = {e_side + e_tilt, even0 - even2, e_side - e_tilt};
    const T o_side = odd0 + odd2 * 0.5f;
    const T o_tilt = odd1 * dct3_cosine;
    const T o[3] = {o_side + o_tilt, odd0 - odd2, o_side - o_tilt};

    for (int n = 0; n < 3; ++n) {
        const T odd_part = o[n] * imdct12_odd_factors[static_cast<std::size_t>(n)];
        const T low = e[n] - odd_part;
        const T high = e[n] + odd_part;
        out[2 - n] = low;
        out[3 + n] = low;
        out[8 - n] = high;
        out[9 + n] = high;
    }
}

} // namespace sotto::mpeg::imdct_kernel
