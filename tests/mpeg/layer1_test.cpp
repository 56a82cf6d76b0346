#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine_harness.h"
#include "layer1_streams.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::HeaderFields;
using mpeg_test::Layer1Content;

std::vector<int16_t> decode(const std::vector<uint8_t> &stream, int32_t mono = 0) {
    mpeg_test::Harness h;
    h.input = stream;
    h.set_mono(mono);
    EXPECT_EQ(h.start(), STATUS_OK);
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    return h.pcm;
}

constexpr HeaderFields kStereo{.bitrate_index = 14, .sampling_frequency = 1, .mode = kModeStereo};

// Joint stereo with mode extension e: subbands below 4e + 4 are coded per channel; the
// rest share allocation and codes but keep a scale factor per channel. Decoded, it must
// equal the stereo frame that spells the shared codes out for both channels.
TEST(Layer1, JointStereoMatchesTheSpelledOutStereoFrame) {
    std::mt19937 random(4);
    for (int extension = 0; extension < 4; ++extension) {
        const int bound = extension * 4 + 4;
        HeaderFields joint = kStereo;
        joint.mode = kModeJointStereo;
        joint.mode_extension = extension;
        std::vector<uint8_t> joint_stream, stereo_stream;
        for (int f = 0; f < 3; ++f) {
            Layer1Content c = mpeg_test::random_layer1_content(random);
            mpeg_test::append_bytes(joint_stream, mpeg_test::layer1_frame(joint, c));
            for (int slot = 0; slot < 12; ++slot)
                for (int sb = bound; sb < 32; ++sb)
                    c.codes[size_t((12 + slot) * 32 + sb)] = c.codes[size_t(slot * 32 + sb)];
            mpeg_test::append_bytes(stereo_stream, mpeg_test::layer1_frame(kStereo, c));
        }
        EXPECT_EQ(decode(joint_stream), decode(stereo_stream)) << "mode extension " << extension;
        EXPECT_EQ(decode(joint_stream, 2), decode(stereo_stream, 2)) << "mode extension " << extension;
    }
}

// Channel 1 codes mirrored around the quantiser's zero give exactly the negated
// samples, so the mix is silent.
TEST(Layer1, MixingOppositeChannelsIsSilent) {
    std::mt19937 random(8);
    std::vector<uint8_t> stream;
    for (int f = 0; f < 4; ++f) {
        Layer1Content c = mpeg_test::random_layer1_content(random);
        for (int sb = 0; sb < 32; ++sb) {
            c.scalefactors[size_t(32 + sb)] = c.scalefactors[size_t(sb)];
            const uint32_t top = (2u << c.allocation[size_t(sb)]) - 2u;
            for (int slot = 0; slot < 12; ++slot) {
                const uint32_t code = std::min(c.codes[size_t(slot * 32 + sb)], top);
                c.codes[size_t(slot * 32 + sb)] = code;
                c.codes[size_t((12 + slot) * 32 + sb)] = top - code;
            }
        }
        mpeg_test::append_bytes(stream, mpeg_test::layer1_frame(kStereo, c));
    }
    const std::vector<int16_t> left = decode(stream, 1);
    ASSERT_EQ(left.size(), 4u * 384u);
    EXPECT_NE(left, std::vector<int16_t>(left.size(), 0));
    EXPECT_EQ(decode(stream, 3), std::vector<int16_t>(left.size(), 0));
}

// The quantiser's extremes: with allocation 14, code 16383 is zero; with allocation 1,
// codes 0 and 2 are -2/3 and +2/3 of the scale factor, so opposite frames cancel in
// the mix and equal frames mix to the frame itself.
TEST(Layer1, QuantiserZeroAndSmallestSteps) {
    Layer1Content zero;
    zero.allocation[0] = 14;
    zero.codes.assign(2 * 12 * 32, 16383);
    std::vector<uint8_t> silent;
    for (int f = 0; f < 2; ++f) mpeg_test::append_bytes(silent, mpeg_test::layer1_frame(kStereo, zero));
    EXPECT_EQ(decode(silent), std::vector<int16_t>(2 * 2 * 384, 0));

    Layer1Content steps;
    steps.allocation[0] = 1;
    steps.codes.assign(2 * 12 * 32, 0);
    for (int slot = 0; slot < 12; ++slot) steps.codes[size_t((12 + slot) * 32)] = 2;
    const std::vector<uint8_t> frame = mpeg_test::layer1_frame(kStereo, steps);
    EXPECT_EQ(decode(frame, 3), std::vector<int16_t>(384, 0));
    const std::vector<int16_t> left = decode(frame, 1), right = decode(frame, 2);
    ASSERT_EQ(left.size(), right.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], -right[i], 1) << i;
}

// Under quarter rate only subbands 0..7 reach the synthesis: content above them does
// not change the output, and each frame gives 96 frames.
TEST(Layer1, QuarterRateUsesTheLowestEightSubbands) {
    std::mt19937 random(12);
    Layer1Content low = mpeg_test::random_layer1_content(random);
    for (int sb = 8; sb < 32; ++sb) low.allocation[size_t(sb)] = 0;
    Layer1Content high = low;
    for (int sb = 8; sb < 20; ++sb) high.allocation[size_t(sb)] = 3;
    auto decode_reduced = [](const std::vector<uint8_t> &stream) {
        mpeg_test::Harness h;
        h.input = stream;
        h.set_reduction(2);
        h.start();
        h.decode_all();
        EXPECT_EQ(h.blocks.size(), 1u);
        EXPECT_EQ(h.blocks[0].frames, 96u);
        return h.pcm;
    };
    EXPECT_EQ(decode_reduced(mpeg_test::layer1_frame(kStereo, low)),
              decode_reduced(mpeg_test::layer1_frame(kStereo, high)));
}

} // namespace
