// Lee's recursive split of an N-point DCT-II into two of N/2 points: the sums of mirrored
// inputs give the even outputs, the scaled differences give the odd ones after adding
// neighbours. With N a template parameter and constant trip counts the compiler unrolls
// the whole transform into straight-line code.
#include "codecs/mpeg/dct32.h"

#include "codecs/mpeg/tables/dct_factors.h"

namespace sotto::mpeg {
namespace {

template <int N>
[[gnu::always_inline]] inline void dct(const float *in, float *out) {
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int half = N / 2;
        constexpr const auto &factor = kDctFactors<N>;
        float sums[half];
        float differences[half];
#pragma GCC unroll 16
        for (int k = 0; k < half; ++k) {
            sums[k] = in[k] + in[N - 1 - k];
            differences[k] = (in[k] - in[N - 1 - k]) * factor[k];
        }
        float even[half];
        float odd[half];
        dct<half>(sums, even);
        dct<half>(differences, odd);
#pragma GCC unroll 16
        for (int m = 0; m < half - 1; ++m) {
            out[2 * m] = even[m];
            out[2 * m + 1] = odd[m] + odd[m + 1];
        }
        out[N - 2] = even[half - 1];
        out[N - 1] = odd[half - 1];
    }
}

} // namespace

void dct32_scalar(const float *in, float *out) { dct<32>(in, out); }

} // namespace sotto::mpeg
