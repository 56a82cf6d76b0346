/*
 * Checks the bit cursor of the MPEG decoder, which reads fields from a buffer of 32-bit words.
 * Each test loads bytes, resets the cursor, then reads, steps back or jumps, and compares the
 * values and the cursor's two parts, `word` and `bits_left`. A read that ends exactly at a word's
 * end leaves the cursor on the next word with 32 bits left, not on the old one with 0. Past the
 * loaded data, reads must give zeros.
 */
#include <gtest/gtest.h>

#include <vector>

#include "codecs/mpeg/bits/bit_stream.h"

namespace {

using namespace sotto::mpeg;

BitStream loaded(const std::vector<uint8_t> &bytes) {
    BitStream s;
    load_frame_bytes(s, bytes.data(), uint32_t(bytes.size()));
    reset_cursor(s);
    return s;
}

TEST(BitReader, ReadsFieldsMostSignificantBitFirst) {
    BitStream s = loaded({0xFF, 0xF0, 0x00, 0x00, 0xAB, 0xCD, 0xEF, 0x12});
    EXPECT_EQ(get_bits(s, 12), 0xFFFu);
    EXPECT_EQ(s.bits_left, 20u);
    EXPECT_EQ(get_bits(s, 4), 0u);
    EXPECT_EQ(get_bits(s, 16), 0u); // ends exactly at the word's end
    EXPECT_EQ(s.word, 1u);
    EXPECT_EQ(s.bits_left, 32u);
    EXPECT_EQ(get_bits(s, 8), 0xABu);
}

TEST(BitReader, FieldCrossingIntoTheNextWord) {
    BitStream s = loaded({0x00, 0x00, 0x00, 0x15, 0xF0, 0x0F, 0x00, 0x00});
    get_bits(s, 16);
    get_bits(s, 11); // 5 bits left: 10101
    ASSERT_EQ(s.bits_left, 5u);
    // 10101 followed by the first 11 bits of the next word, 11110000000.
    EXPECT_EQ(get_bits(s, 16), 0b1010111110000000u);
    EXPECT_EQ(s.word, 1u);
    EXPECT_EQ(s.bits_left, 21u);
}

// The value of a 32-bit read is left unchecked; only the cursor's move counts.
TEST(BitReader, ThirtyTwoBitsOnlyAdvanceByAWord) {
    BitStream s = loaded({1, 2, 3, 4, 5, 6, 7, 8});
    get_bits(s, 32);
    EXPECT_EQ(s.word, 1u);
    EXPECT_EQ(s.bits_left, 32u);
    EXPECT_EQ(get_bits(s, 8), 5u);
}

TEST(BitReader, UngetRestoresTheCursor) {
    // From 0 and 10 the 8 bits stay in one word; from 28 and 31 they cross, so unget has to go
    // back a word. At 28 the field is 0x89, four bits from each side.
    for (uint32_t before : {0u, 10u, 28u, 31u}) {
        BitStream s = loaded({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
        set_bit_position(s, before);
        const uint32_t word = s.word, bits = s.bits_left;
        const uint32_t value = get_bits(s, 8);
        unget_bits(s, 8);
        EXPECT_EQ(s.word, word) << before;
        EXPECT_EQ(s.bits_left, bits) << before;
        EXPECT_EQ(get_bits(s, 8), value) << before;
    }
    BitStream s = loaded({1, 2, 3, 4, 5, 6, 7, 8});
    get_bits(s, 32);
    unget_bits(s, 32);
    EXPECT_EQ(s.word, 0u);
    EXPECT_EQ(s.bits_left, 32u);
}

TEST(BitReader, ZeroBitsReadNothing) {
    BitStream s = loaded({0xFF, 0xFF, 0xFF, 0xFF});
    get_bits(s, 3);
    EXPECT_EQ(get_bits(s, 0), 0u);
    EXPECT_EQ(s.bits_left, 29u);
}

// Bits beyond the loaded bytes read as zero, however far a damaged frame asks, and
// the cursor never leaves the buffer.
TEST(BitReader, ReadsZeroPastTheLoadedData) {
    BitStream s;
    // Ones everywhere, so stale words cannot pass for the zeros expected past the data.
    s.frame_words.fill(0xFFFFFFFFu);
    const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF};
    load_frame_bytes(s, bytes.data(), 3);
    reset_cursor(s);
    EXPECT_EQ(get_bits(s, 16), 0xFFFFu);
    EXPECT_EQ(get_bits(s, 16), 0xFF00u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(get_bits(s, 16), 0u);
    EXPECT_LE(s.word, s.loaded_words);
    set_bit_position(s, 100000);
    EXPECT_EQ(get_bits(s, 9), 0u);
}

TEST(BitReader, FullBufferKeepsAZeroGuardWord) {
    BitStream s;
    // 100 bytes too many: loading must cut them off.
    std::vector<uint8_t> bytes(kFrameBufferBytes + 100, 0xFF);
    load_frame_bytes(s, bytes.data(), uint32_t(bytes.size()));
    reset_cursor(s);
    // Starts at the buffer's last byte: 8 ones, then 8 zeros from the guard word, give 0xFF00.
    set_bit_position(s, kFrameBufferBytes * 8 - 8);
    EXPECT_EQ(get_bits(s, 16), 0xFF00u);
    EXPECT_EQ(get_bits(s, 16), 0u);
}

} // namespace
