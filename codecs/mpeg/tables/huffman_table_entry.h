// One Layer III Huffman table: its code tree and the escape extension length.
#pragma once

#include <cstdint>

namespace sotto::mpeg {

inline constexpr int32_t kCount1TableA = 32;
inline constexpr int32_t kCount1TableB = 33;

struct HuffmanTableEntry {
    int32_t linbits;     // extra bits read after an escape value 15
    const int16_t *tree; // preorder: branch = -(size of its 0-subtree), leaf >= 0
    int32_t tree_size;
};

} // namespace sotto::mpeg
