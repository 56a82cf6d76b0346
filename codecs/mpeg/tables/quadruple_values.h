// The four values of a Layer III quadruple with their signs, for every code leaf and the
// four bits that follow its code. The leaf holds the magnitudes (0 or 1) of v, w, x, y in
// bits 3..0; each non-zero value takes the next of the following bits as its sign, in
// that order. Entry leaf | next_four << 4 gives, for value j (0 = v .. 3 = y), bit 2 j:
// the value is non-zero, bit 2 j + 1: it is negative; so the low four bits describe the
// pair v, w and the high four the pair x, y.
#pragma once

#include <array>
#include <cstdint>

namespace sotto::mpeg {

inline constexpr std::array<uint8_t, 256> kQuadrupleValues = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t entry = 0; entry < 256; ++entry) {
        const uint32_t leaf = entry & 15, following = entry >> 4;
        uint32_t signs_used = 0, packed = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            if (((leaf >> (3 - j)) & 1) == 0) continue;
            const uint32_t negative = (following >> (3 - signs_used)) & 1;
            ++signs_used;
            packed |= (1u | negative << 1) << (2 * j);
        }
        table[entry] = uint8_t(packed);
    }
    return table;
}();

} // namespace sotto::mpeg
