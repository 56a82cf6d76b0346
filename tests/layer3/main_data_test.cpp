// Main data assembly from the reservoir ring.
#include <gtest/gtest.h>

#include "codecs/mpeg/layer3/main_data.h"

namespace sotto::mpeg {
namespace {

// A ring whose byte at offset i is i mod 251, this frame's data at [start, write).
BitStream ring(uint32_t frame_start, uint32_t appended, uint32_t fill) {
    BitStream s;
    // A period of 251 rather than 256 makes an offset that is wrong by a power of two show up as a
    // different byte.
    for (uint32_t i = 0; i < kReservoirBytes; ++i) s.reservoir[i] = uint8_t(i % 251);
    s.reservoir_frame_start = frame_start;
    s.reservoir_write = (frame_start + appended) % kReservoirBytes;
    s.reservoir_fill = fill;
    return s;
}

TEST(MainData, LookBackBeforeTheFirstByteIsRefusedButTheFrameStillCounts) {
    BitStream s = ring(0, 300, 0);
    // A sentinel: a refused call must leave the frame buffer as it was.
    s.frame_words[0] = 0xDEADBEEF;
    EXPECT_FALSE(assemble_main_data(s, 10, 800));
    EXPECT_EQ(s.reservoir_fill, 300u);
    EXPECT_EQ(s.frame_words[0], 0xDEADBEEFu);
    // The next frame may now look back into those bytes.
    s.reservoir_frame_start = 300;
    s.reservoir_write = 500;
    // The look-back of 300 equals the fill, so the copy starts at offset 0 and the first word
    // holds bytes 0 to 3.
    EXPECT_TRUE(assemble_main_data(s, 300, 800));
    EXPECT_EQ(s.reservoir_fill, 500u);
    EXPECT_EQ(s.frame_words[0], 0x00010203u);
}

TEST(MainData, CopiesFromMainDataBeginBytesBackAndPutsTheCursorFirst) {
    BitStream s = ring(1000, 100, 2000);
    // A stale cursor in the middle of a word, which the call has to rewind.
    s.word = 7;
    s.bits_left = 3;
    EXPECT_TRUE(assemble_main_data(s, 16, 8 * 20 + 1)); // 21 bytes from 984
    EXPECT_EQ(s.word, 0u);
    EXPECT_EQ(s.bits_left, 32u);
    EXPECT_EQ(get_bits(s, 8), 984u % 251);
    // 161 bits round up to 21 bytes, offsets 984 to 1004. Offset 1004 holds 0 and the next three
    // would hold 1, 2 and 3, so the word is 0 only if they stay out.
    EXPECT_EQ(s.frame_words[5], uint32_t((1004 % 251) << 24)); // byte 21 on is not loaded
    EXPECT_EQ(s.loaded_words, 6u);
}

TEST(MainData, LookBackAcrossTheRingStartWrapsToItsEnd) {
    BitStream s = ring(2, 50, 4096);
    EXPECT_TRUE(assemble_main_data(s, 4, 64));
    // 2 - 4 wraps to offset 4094, so two bytes come from the ring's end and the rest from its
    // start.
    EXPECT_EQ(s.frame_words[0], uint32_t((4094 % 251) << 24 | (4095 % 251) << 16 | 0 << 8 | 1));
    EXPECT_EQ(s.frame_words[1], 0x02030405u);
}

TEST(MainData, NothingToCopyStillSucceeds) {
    BitStream s = ring(0, 10, 0);
    EXPECT_TRUE(assemble_main_data(s, 0, 0));
    EXPECT_EQ(s.loaded_words, 0u);
    EXPECT_EQ(get_bits(s, 16), 0u);
}

TEST(MainData, TheLargestFrameFillsTheWholeBufferFromAnywhereInTheRing) {
    BitStream s = ring(4000, 1500, 4096);
    // 16380 bits round up to 2048 bytes, read from offset 3489 across the wrap to 1440.
    EXPECT_TRUE(assemble_main_data(s, 511, 4 * 4095));
    EXPECT_EQ(s.loaded_words, kFrameBufferWords);
    EXPECT_EQ(s.frame_words[0] >> 24, uint32_t((4000 - 511) % 251));
    EXPECT_EQ(s.frame_words[kFrameBufferWords - 1] & 0xFFu, uint32_t(((4000 - 511 + 2047) % 4096) % 251));
    // The fill stops at the ring's size however much is appended.
    EXPECT_EQ(s.reservoir_fill, 4096u);
}

} // namespace
} // namespace sotto::mpeg
