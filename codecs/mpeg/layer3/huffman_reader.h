// Bit access for the Huffman decoder: an absolute bit position in the assembled main
// data with 32-bit look-ahead, and the code tree walk. Reads past the loaded words see
// zero bits, so a damaged granule can never leave the frame buffer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "codecs/mpeg/bit_stream.h"
#include "codecs/mpeg/tables/huffman_table_entry.h"

namespace sotto::mpeg {

class MainDataBits {
public:
    MainDataBits(const BitStream &stream, uint32_t position)
        : words_(stream.frame_words.data()), last_word_(stream.loaded_words), position_(position) {}

    uint32_t position() const { return position_; }

    // The next 32 bits, first bit in bit 31, without consuming them.
    uint32_t peek32() const {
        uint32_t index = position_ >> 5, offset = position_ & 31;
        uint64_t pair = uint64_t(word(index)) << 32 | word(index + 1);
        return uint32_t(pair >> (32 - offset));
    }

    void skip(uint32_t bits) { position_ += bits; }

    // The next n bits (1..32) as an unsigned value.
    uint32_t take(uint32_t n) {
        uint32_t value = peek32() >> (32 - n);
        position_ += n;
        return value;
    }

    uint32_t take_bit() { return take(1); }

private:
    uint32_t word(uint32_t index) const { return words_[std::min(index, last_word_)]; }

    const uint32_t *words_;
    uint32_t last_word_; // index of the zero word after the loaded data
    uint32_t position_;
};

// Longest code of any Layer III table; a walk never needs more than one look-ahead.
inline constexpr uint32_t kLongestHuffmanCode = 19;

struct HuffmanCode {
    int32_t leaf;
    uint32_t length; // bits the code took
};

// Decodes the code at the top of `window` (first bit in bit 31) by walking a preorder
// code tree from its root to a leaf. This is the one place that turns code bits into
// values, so a multi-bit lookup table can replace the walk without touching callers.
inline HuffmanCode walk_huffman_tree(const int16_t *tree, uint32_t window) {
    uint32_t used = 0;
    int32_t i = 0;
    while (tree[i] < 0) {
        i += (window & 0x80000000u) != 0 ? 1 - tree[i] : 1;
        window <<= 1;
        ++used;
    }
    return {tree[i], used};
}

inline int32_t decode_huffman_leaf(const int16_t *tree, MainDataBits &bits) {
    HuffmanCode code = walk_huffman_tree(tree, bits.peek32());
    bits.skip(code.length);
    return code.leaf;
}

} // namespace sotto::mpeg
