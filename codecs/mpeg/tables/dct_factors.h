// Butterfly factors of the fast 32-point DCT of the synthesis: 1 / (2 cos((2i+1) pi / 2N))
// for the stages of N = 32, 16, 8, 4 points, and cos(pi/4) for the last two-point stage.
#pragma once

#include <array>

#include "codecs/mpeg/tables/constexpr_trig.h"

namespace sotto::mpeg {

template <int N>
inline constexpr std::array<float, N / 2> kDctFactors = [] {
    std::array<float, N / 2> factors{};
    for (int i = 0; i < N / 2; ++i)
        factors[i] = float(1.0 / (2.0 * constexpr_trig::cos((2 * i + 1) * constexpr_trig::pi / (2 * N))));
    return factors;
}();

template <> inline constexpr std::array<float, 1> kDctFactors<2> = {float(constexpr_trig::cos(constexpr_trig::pi / 4))};

} // namespace sotto::mpeg
