// The four values of a Layer III quadruple with their signs, for every code leaf and the
// four bits that follow its code. The leaf holds the magnitudes (0 or 1) of v, w, x, y in
// bits 3..0; each non-zero value takes the next of the following bits as its sign, in
// that order. Entry leaf | next_four << 4 holds the four values as coded spectrum values
// (magnitude << 1 | negative), each in 16 bits placed so that one store of the entry
// lays them out in order v, w, x, y (v in bits 0..15 on a little-endian processor, in
// bits 48..63 on a big-endian one).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace sotto::mpeg {

inline constexpr std::array<uint64_t, 256> kQuadrupleValues = [] {
    std::array<uint64_t, 256> table{};
    for (uint32_t entry = 0; entry < 256; ++entry) {
        const uint32_t leaf = entry & 15, following = entry >> 4;
        uint32_t signs_used = 0;
        uint64_t packed = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            if (((leaf >> (3 - j)) & 1) == 0) continue;
            const uint64_t negative = (following >> (3 - signs_used)) & 1;
            ++signs_used;
            const uint32_t slot = std::endian::native == std::endian::little ? j : 3 - j;
            packed |= (2u | negative) << (16 * slot);
        }
        table[entry] = packed;
    }
    return table;
}();

} // namespace sotto::mpeg
