// Cyclic redundancy checks of the Ogg and FLAC formats, computed from their generator
// polynomials (most significant bit first, initial value 0, no final inversion): the
// tables are built at compile time from the polynomial, not written out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sotto::crc {

template <typename Word, Word polynomial> constexpr std::array<Word, 256> msb_first_table() {
    constexpr unsigned shift = sizeof(Word) * 8 - 8;
    constexpr Word top_bit = Word(Word{1} << (sizeof(Word) * 8 - 1));
    std::array<Word, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        Word r = Word(Word(byte) << shift);
        for (int bit = 0; bit < 8; ++bit) r = (r & top_bit) ? Word(Word(r << 1) ^ polynomial) : Word(r << 1);
        table[byte] = r;
    }
    return table;
}

template <typename Word, Word polynomial> constexpr Word msb_first(std::span<const uint8_t> bytes, Word value = 0) {
    constexpr std::array<Word, 256> table = msb_first_table<Word, polynomial>();
    constexpr unsigned shift = sizeof(Word) * 8 - 8;
    for (const uint8_t b : bytes) value = Word(Word(value << 8) ^ table[uint8_t((value >> shift) ^ b)]);
    return value;
}

// Ogg pages: x^32 + x^26 + x^23 + x^22 + x^16 + x^12 + x^11 + x^10 + x^8 + x^7 + x^5 + x^4 + x^2 + x + 1.
inline uint32_t ogg(std::span<const uint8_t> bytes, uint32_t value = 0) {
    return msb_first<uint32_t, 0x04C11DB7u>(bytes, value);
}
// FLAC frame headers: x^8 + x^2 + x + 1.
inline uint8_t flac_header(std::span<const uint8_t> bytes) { return msb_first<uint8_t, 0x07u>(bytes); }
// FLAC frames: x^16 + x^15 + x^2 + 1.
inline uint16_t flac_frame(std::span<const uint8_t> bytes) { return msb_first<uint16_t, 0x8005u>(bytes); }

} // namespace sotto::crc
