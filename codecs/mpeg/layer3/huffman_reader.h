// Bit access for the Huffman decoder: an absolute bit position in the assembled main
// data with 32-bit look-ahead, and the code tree walk. Reads past the loaded words see
// zero bits, so a damaged granule can never leave the frame buffer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "codecs/mpeg/bits/bit_stream.h"
#include "codecs/mpeg/tables/huffman_lookup.h"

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

// What decoding one code needs: the tree and its first-level lookup.
struct HuffmanTable {
    const int16_t *tree;
    const HuffmanLookupEntry *lookup;
    uint32_t linbits;
    uint32_t longest_signed_pair; // of pair tables, see kLongestSignedPair; 0 for quadruples
};

inline HuffmanTable huffman_table(int32_t number) {
    const HuffmanTableEntry &entry = kHuffmanTables[size_t(number)];
    const uint32_t longest = number < kCount1TableA ? kLongestSignedPair[size_t(number)] : 0;
    return {entry.tree, huffman_lookup(number), uint32_t(entry.linbits), longest};
}

struct HuffmanCode {
    int32_t leaf;
    uint32_t length;        // bits the code took
    uint32_t signed_length; // and the sign bits after it, one per non-zero value
};

// Walks a preorder code tree from `node` to a leaf, reading `window` from bit 31 down.
// Only pair trees have codes long enough to need the walk, so the leaf is a pair.
inline HuffmanCode walk_huffman_tree(const int16_t *tree, uint32_t window, int32_t node = 0) {
    uint32_t used = 0;
    while (tree[node] < 0) {
        node += (window & 0x80000000u) != 0 ? 1 - tree[node] : 1;
        window <<= 1;
        ++used;
    }
    return {tree[node], used, used + nonzero_values(tree[node], false)};
}

// Decodes the code at the top of `window` (first bit in bit 31): codes of up to
// kHuffmanLookupBits bits in one lookup, longer ones in the second level of their
// prefix, and the few longer still by walking on from the node that level names.
inline HuffmanCode decode_huffman_code(const HuffmanTable &table, uint32_t window) {
    const HuffmanLookupEntry entry = table.lookup[window >> (32 - kHuffmanLookupBits)];
    if (is_leaf(entry)) return {entry.value, entry.length, signed_length(entry)};
    const uint32_t rest = window << kHuffmanLookupBits;
    const HuffmanLookupEntry second = table.lookup[size_t(entry.value) + (rest >> (32 - entry.length))];
    if (is_leaf(second))
        return {second.value, second.length + kHuffmanLookupBits, signed_length(second) + kHuffmanLookupBits};
    constexpr uint32_t kBoth = kHuffmanLookupBits + kSecondLevelBits;
    const HuffmanCode walked = walk_huffman_tree(table.tree, window << kBoth, second.value);
    return {walked.leaf, walked.length + kBoth, walked.signed_length + kBoth};
}

inline int32_t decode_huffman_leaf(const HuffmanTable &table, MainDataBits &bits) {
    HuffmanCode code = decode_huffman_code(table, bits.peek32());
    bits.skip(code.length);
    return code.leaf;
}

} // namespace sotto::mpeg
