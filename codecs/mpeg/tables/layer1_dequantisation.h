// Layer I dequantisation, indexed by the allocation value a (the sample has a + 1 bits):
// a sample code c stands for (c + offset[a]) * multiplier[a] before its scale factor.
// Entries 0 and 15 exist only to fill the table; no valid frame uses them.
#pragma once

#include <array>

namespace sotto::mpeg {

inline constexpr std::array<float, 16> kLayer1Multiplier = [] {
    std::array<float, 16> table{};
    for (int a = 0; a < 15; ++a) table[a] = float(2.0 / double((2 << a) - 1));
    table[15] = 0.0f;
    return table;
}();

inline constexpr std::array<float, 16> kLayer1Offset = [] {
    std::array<float, 16> table{};
    for (int a = 0; a < 16; ++a) table[a] = -float((1 << a) - 1);
    return table;
}();

} // namespace sotto::mpeg
