/*
 * Checks resampling and volume scaling on short lists of samples worked out by hand.
 * resample_frames reads source bytes from a position the caller keeps and returns the frames
 * written, so repeated calls go on through one source until it gives 0. apply_volume works in
 * place, with the left level in the low 16 bits and the right in the high 16.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sample_transform.h"
#include "platform/wave_device.h"

namespace sotto::platform {
namespace {

std::vector<uint8_t> bytes_of(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(Resample, NormalRateCopiesInPieces) {
    const std::vector<uint8_t> source = bytes_of({1, -1, 2, -2, 3, -3});
    SourcePosition position = 0;
    int16_t out[4] = {};
    EXPECT_EQ(resample_frames(source.data(), 3, 2, position, NORMAL_RATE, out, 2), 2u);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[3], -2);
    // A rate of 0 acts as the normal rate, and the one frame left limits the count.
    EXPECT_EQ(resample_frames(source.data(), 3, 2, position, 0, out, 2), 1u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(resample_frames(source.data(), 3, 2, position, NORMAL_RATE, out, 2), 0u);
}

TEST(Resample, RateChangesTheFrameCountAndInterpolates) {
    const std::vector<uint8_t> source = bytes_of({0, 100, 200, 300});
    struct Case {
        uint32_t rate;
        std::vector<int16_t> expected;
    };
    // Rates are 16.16 fixed point: 0x18000 is a step of 1.5, which reads positions 0, 1.5 and 3
    // and gives 0, 150 and 300.
    const Case cases[] = {
        {0x20000, {0, 200}},
        {0x8000, {0, 50, 100, 150, 200, 250, 300, 300}}, // the last frame held
        {0x18000, {0, 150, 300}},
    };
    for (const Case &c : cases) {
        SourcePosition position = 0;
        std::vector<int16_t> out(16);
        const std::size_t frames = resample_frames(source.data(), 4, 1, position, c.rate, out.data(), out.size());
        out.resize(frames);
        EXPECT_EQ(out, c.expected) << std::hex << c.rate;
    }
}

TEST(Volume, LevelsScaleTheirChannels) {
    std::vector<int16_t> samples = {32767, 32767, -32768, -32768};
    apply_volume(samples.data(), 2, 2, 0xFFFF'0000); // left silent, right full
    EXPECT_EQ(samples, (std::vector<int16_t>{0, 32767, 0, -32768}));

    samples = {1000, -1000};
    apply_volume(samples.data(), 2, 1, 0x0000'8000); // mono follows the left level
    EXPECT_EQ(samples, (std::vector<int16_t>{500, -500}));

    // Full volume, and what a volume of 100 percent sets, change nothing.
    for (const uint32_t full : {0xFFFF'FFFFu, 0xFFFE'FFFEu}) {
        samples = {1234, -4321, 32767, -32768};
        apply_volume(samples.data(), 2, 2, full);
        EXPECT_EQ(samples, (std::vector<int16_t>{1234, -4321, 32767, -32768})) << std::hex << full;
    }

    samples = {32767, -32768};
    // Right: -32768 * 0xFFFD / 0x10000 = -32766.5, cut to -32766, so this level no longer counts
    // as full.
    apply_volume(samples.data(), 1, 2, 0xFFFD'7FFF); // 50 percent left, just below full right
    EXPECT_EQ(samples, (std::vector<int16_t>{16383, -32766}));
}

} // namespace
} // namespace sotto::platform
