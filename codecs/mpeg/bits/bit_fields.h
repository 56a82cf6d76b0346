// Random access to the fields of a loaded frame. Where the side information fixes the
// width of every field of a long run (the samples of Layer I and II frames), each field's
// position is known beforehand: reading them by position instead of in order lets the
// fields of one subband be read together and leaves the reads independent of each other.
// A field reads exactly the bits get_bits would (zero bits past the loaded data).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "codecs/mpeg/bits/bit_stream.h"

namespace sotto::mpeg {

class BitFields {
public:
    explicit BitFields(const BitStream &stream) : stream_(stream) {}

    // True when every field that ends by bit `end` lies within the loaded data or its
    // zero guard, so that at<true> may skip the bound on the word index.
    bool within_guard(uint32_t end) const { return end / 32 + 1 < stream_.loaded_words + kFrameGuardWords; }

    // The n bits (1..32) from bit `position` of the loaded data, as an unsigned value.
    template <bool InGuard> uint32_t at(uint32_t position, uint32_t n) const {
        const uint32_t index = position / 32;
        return uint32_t((word_pair<InGuard>(index) << (position % 32)) >> (64 - n));
    }

private:
    // Word `index` in the high half, the next one in the low half.
    template <bool InGuard> uint64_t word_pair(uint32_t index) const {
        if constexpr (InGuard && std::endian::native == std::endian::little) {
            uint64_t both;
            std::memcpy(&both, &stream_.frame_words[index], sizeof both);
            return std::rotl(both, 32);
        } else if constexpr (InGuard) {
            return uint64_t(stream_.frame_words[index]) << 32 | stream_.frame_words[index + 1];
        } else {
            return uint64_t(loaded_word(stream_, index)) << 32 | loaded_word(stream_, index + 1);
        }
    }

    const BitStream &stream_;
};

// Calls read(fields, start, in_guard) for the `bits` bits from the stream's cursor on,
// where start is the cursor's bit position and in_guard a std::bool_constant that says
// whether the reads may skip the bound, then moves the cursor to where reading those
// bits one after the other would have left it.
template <class Read> [[gnu::always_inline]] inline void read_fields(BitStream &stream, uint32_t bits, Read &&read) {
    const uint32_t start = bit_position(stream);
    const uint32_t end = start + bits;
    const BitFields fields(stream);
    if (fields.within_guard(end))
        read(fields, start, std::true_type{});
    else
        read(fields, start, std::false_type{});
    set_bit_position(stream, end);
}

} // namespace sotto::mpeg
