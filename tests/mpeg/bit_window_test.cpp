#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "codecs/mpeg/bits/bit_window.h"

namespace {

using namespace sotto::mpeg;

// The window must read what get_bits reads and leave the cursor where get_bits leaves
// it: from any starting point, across word ends and past the loaded data.
TEST(BitWindow, ReadsAndLeavesTheCursorLikeGetBits) {
    std::mt19937 random(12);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(random() % 40);
        for (uint8_t &b : bytes) b = uint8_t(random());
        auto reference = std::make_unique<BitStream>();
        load_frame_bytes(*reference, bytes.data(), uint32_t(bytes.size()));
        reset_cursor(*reference);
        get_bits(*reference, random() % 17); // start anywhere in the first word
        auto windowed = std::make_unique<BitStream>(*reference);

        std::vector<uint32_t> widths(random() % 30);
        for (uint32_t &n : widths) n = 1 + random() % 32;
        {
            BitWindow window(*windowed);
            for (uint32_t n : widths) {
                const uint32_t expected = get_bits(*reference, n);
                ASSERT_EQ(window.get(n), expected) << "round " << round << " width " << n;
            }
        }
        EXPECT_EQ(windowed->word, reference->word) << "round " << round;
        EXPECT_EQ(windowed->bits_left, reference->bits_left) << "round " << round;
    }
}

// A look-ahead shows the next 32 bits without consuming them; skipping some of them
// moves on exactly as reading them would.
TEST(BitWindow, PeekAndSkipFollowTheCursor) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(random() % 40);
        for (uint8_t &b : bytes) b = uint8_t(random());
        auto reference = std::make_unique<BitStream>();
        load_frame_bytes(*reference, bytes.data(), uint32_t(bytes.size()));
        reset_cursor(*reference);
        auto windowed = std::make_unique<BitStream>(*reference);
        BitWindow window(*windowed);
        for (int step = 0; step < 20; ++step) {
            // get_bits stops counting at the loaded end; the window counts on.
            if (window.position() < 32 * reference->loaded_words) {
                ASSERT_EQ(window.position(), bit_position(*reference)) << "round " << round;
            }
            const uint32_t ahead = window.peek32();
            const uint32_t n = random() % 17;
            const uint32_t expected = get_bits(*reference, n);
            if (n > 0) {
                ASSERT_EQ(ahead >> (32 - n), expected) << "round " << round;
            }
            window.skip(n);
        }
    }
}

// Reads that skip the bound see the zeros after the loaded data, not what an earlier,
// longer frame left in the buffer; a run that could reach beyond the zero guard is not
// allowed to skip it.
TEST(BitWindow, UnboundedReadsStayWithinTheZeroGuard) {
    std::mt19937 random(7);
    std::vector<uint8_t> long_frame(kFrameBufferBytes);
    for (uint8_t &b : long_frame) b = uint8_t(random() | 1);
    for (uint32_t size : {0u, 1u, 5u, 64u, 333u, kFrameBufferBytes - 3, kFrameBufferBytes}) {
        auto stream = std::make_unique<BitStream>();
        load_frame_bytes(*stream, long_frame.data(), uint32_t(long_frame.size()));
        load_frame_bytes(*stream, long_frame.data(), size);
        reset_cursor(*stream);
        auto bounded = std::make_unique<BitStream>(*stream);
        BitWindow window(*stream), reference(*bounded);
        uint32_t run_bits = 0;
        while (window.within_guard(run_bits + 32)) run_bits += 32;
        for (uint32_t read = 0; read + 16 <= run_bits; read += 16)
            ASSERT_EQ(window.get<true>(16), reference.get(16)) << "size " << size << " at bit " << read;
        // The largest allowed run ends within the guard, and close to its end.
        const uint32_t guard_end = stream->loaded_words + kFrameGuardWords;
        EXPECT_LE(run_bits / 32 + 1, guard_end) << "size " << size;
        EXPECT_GE(run_bits / 32 + 3, guard_end) << "size " << size;
    }
}

} // namespace
