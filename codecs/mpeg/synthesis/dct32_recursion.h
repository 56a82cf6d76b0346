// Lee's recursive split of an N-point DCT-II into two of N/2 points: the sums of mirrored
// inputs give the even outputs, the scaled differences give the odd ones after adding
// neighbours. With N a template parameter and constant trip counts the compiler unrolls
// the whole transform into straight-line code.
//
// T is float for one transform, or a vector of floats for as many independent transforms
// side by side, one per lane: every lane then goes through exactly the float operations
// of the scalar transform.
#pragma once

#include "codecs/mpeg/tables/dct_factors.h"

namespace sotto::mpeg {

template <int N, class T> [[gnu::always_inline]] inline void dct_recursion(const T *in, T *out) {
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int half = N / 2;
        constexpr const auto &factor = kDctFactors<N>;
        T sums[half];
        T differences[half];
#pragma GCC unroll 16
        for (int k = 0; k < half; ++k) {
            sums[k] = in[k] + in[N - 1 - k];
            differences[k] = (in[k] - in[N - 1 - k]) * factor[k];
        }
        T even[half];
        T odd[half];
        dct_recursion<half>(sums, even);
        dct_recursion<half>(differences, odd);
#pragma GCC unroll 16
        for (int m = 0; m < half - 1; ++m) {
            out[2 * m] = even[m];
            out[2 * m + 1] = odd[m] + odd[m + 1];
        }
        out[N - 2] = even[half - 1];
        out[N - 1] = odd[half - 1];
    }
}

} // namespace sotto::mpeg
