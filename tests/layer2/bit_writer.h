// Builds frame bodies bit field by bit field, most significant bit first, and loads
// them into a BitStream the way frame input does.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/mpeg/bit_stream.h"

namespace sotto::mpeg::test {

class BitWriter {
public:
    BitWriter &put(uint32_t value, uint32_t bits) {
        for (uint32_t i = bits; i-- > 0;) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= uint8_t(0x80u >> (used_ % 8));
            ++used_;
        }
        return *this;
    }
    // The same field `count` times.
    BitWriter &repeat(uint32_t value, uint32_t bits, int count) {
        for (int i = 0; i < count; ++i) put(value, bits);
        return *this;
    }
    uint32_t bit_count() const { return used_; }
    const std::vector<uint8_t> &bytes() const { return bytes_; }

    void load_into(BitStream &stream) const {
        load_frame_bytes(stream, bytes_.data(), uint32_t(bytes_.size()));
        reset_cursor(stream);
    }

private:
    std::vector<uint8_t> bytes_;
    uint32_t used_ = 0;
};

} // namespace sotto::mpeg::test
