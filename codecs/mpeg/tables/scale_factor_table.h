// The Layer I and II scale factors: entry i = 2^(1 - i/3) for i = 0..62, and 0 for the
// index 63 that no valid frame uses.
#pragma once

#include <array>

namespace sotto::mpeg {

inline constexpr std::array<float, 64> kScaleFactors = [] {
    // 2^(-r/3) for r = 0, 1, 2; each index is a power of two times one of these, so
    // every entry is exact in double before its single rounding to float.
    constexpr double cube_root_steps[3] = {1.0, 0.79370052598409973737585281963615, 0.62996052494743658238360530363911};
    std::array<float, 64> table{};
    for (int i = 0; i < 63; ++i) {
        double power_of_two = 2.0;
        for (int q = 0; q < i / 3; ++q) power_of_two *= 0.5;
        table[i] = float(power_of_two * cube_root_steps[i % 3]);
    }
    table[63] = 0.0f;
    return table;
}();

} // namespace sotto::mpeg
