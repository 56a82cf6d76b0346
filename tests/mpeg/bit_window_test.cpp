#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "codecs/mpeg/bit_window.h"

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

} // namespace
