// Builds MPEG frame bodies and main data bit field by bit field, most significant bit
// first, and loads them into a BitStream the way frame input does; also finds the
// Huffman code of a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/mpeg/bits/bit_stream.h"

namespace sotto::mpeg::test {

class BitWriter {
public:
    BitWriter &put(uint32_t value, uint32_t bits) {
        for (uint32_t i = bits; i-- > 0;) put_bit((value >> i) & 1u);
        return *this;
    }
    // A code given as text of '0' and '1'.
    BitWriter &code(const std::string &bits) {
        for (char c : bits) put_bit(c == '1' ? 1u : 0u);
        return *this;
    }
    BitWriter &repeat(const std::string &bits, int count) {
        for (int i = 0; i < count; ++i) code(bits);
        return *this;
    }
    uint32_t bit_count() const { return used_; }
    const std::vector<uint8_t> &bytes() const { return bytes_; }

    void load_into(BitStream &stream) const {
        load_frame_bytes(stream, bytes_.data(), uint32_t(bytes_.size()));
        reset_cursor(stream);
    }

private:
    void put_bit(uint32_t bit) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        if (bit != 0) bytes_.back() |= uint8_t(0x80u >> (used_ % 8));
        ++used_;
    }

    std::vector<uint8_t> bytes_;
    uint32_t used_ = 0;
};

// The code of `leaf` in a preorder tree, or "?" when the tree has no such leaf.
inline std::string code_of(const int16_t *tree, int32_t leaf, int32_t index = 0, const std::string &prefix = "") {
    if (tree[index] >= 0) return tree[index] == leaf ? prefix : "?";
    std::string zero = code_of(tree, leaf, index + 1, prefix + "0");
    if (zero != "?") return zero;
    return code_of(tree, leaf, index + 1 - tree[index], prefix + "1");
}

} // namespace sotto::mpeg::test
