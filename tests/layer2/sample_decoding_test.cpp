#include "codecs/mpeg/layer2/sample_decoding.h"

#include <gtest/gtest.h>

#include "codecs/mpeg/layer2/side_information.h"
#include "frame_encoder.h"
#include "frame_headers.h"

namespace sotto::mpeg {
namespace {

using test::ChannelCoding;
using test::FrameCoding;

// Decodes everything up to the samples and checks that exactly the written bits were read.
class SampleDecoding : public testing::Test {
protected:
    void decode(const FrameCoding &frame) {
        test::encode_frame(frame).load_into(stream);
        written_bits = test::encode_frame(frame).bit_count();
        ASSERT_TRUE(set_up_frame(frame.header, state));
        read_allocations(stream, state);
        read_scale_factor_selection(stream, state);
        read_scale_factors(stream, state);
        read_samples(stream, state);
    }
    float sample(int ch, int slot, int sb) const { return state.samples[size_t(ch)][size_t(sb)][size_t(slot)]; }

    BitStream stream;
    Layer2State state;
    uint32_t written_bits = 0;
};

// MPEG-2 single channel: the LSF table (allocation fields of 4 bits for subbands 0-3,
// 3 bits for 4-10 and 2 bits from 11 on).
FrameCoding lsf_mono() {
    FrameCoding f;
    f.header = test::layer2_header(kMpeg2, test::k44100, 8, kModeSingleChannel);
    return f;
}

TEST_F(SampleDecoding, GroupedAndPlainCodesDequantise) {
    FrameCoding f = lsf_mono();
    // 3 levels, one index for the whole frame: scale factor 1.0 for all 36 samples
    f.bands[0][0] = {1, 2, {3}, {26}};
    f.bands[1][0] = {2, 2, {6}, {124}};             // 5 levels, scale 0.5
    f.bands[2][0] = {3, 2, {0}, {0, 3, 6}};         // 7 levels, 3-bit codes, scale 2.0
    f.bands[3][0] = {15, 2, {3}, {8191, 0, 16382}}; // 16383 levels, 14-bit codes
    f.bands[11][0] = {3, 2, {63}, {728}};           // 9 levels, index 63 scales to zero
    decode(f);
    EXPECT_EQ(bit_position(stream), written_bits);
    const float step7 = 2.0f * (2.0f / 7.0f);
    const float step16383 = 2.0f / 16383.0f;
    for (int slot = 0; slot < 36; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_FLOAT_EQ(sample(0, slot, 0), 2.0f / 3.0f);
        EXPECT_FLOAT_EQ(sample(0, slot, 1), 0.4f);
        const float plain7[3] = {-3 * step7, 0.0f, 3 * step7};
        EXPECT_FLOAT_EQ(sample(0, slot, 2), plain7[slot % 3]);
        const float plain16383[3] = {0.0f, -8191 * step16383, 8191 * step16383};
        EXPECT_FLOAT_EQ(sample(0, slot, 3), plain16383[slot % 3]);
        EXPECT_EQ(sample(0, slot, 11), 0.0f);
        for (int sb : {4, 10, 12, 29}) EXPECT_EQ(sample(0, slot, sb), 0.0f);
    }
}

TEST_F(SampleDecoding, WidestClassCentresOnItsOffset) {
    FrameCoding f;
    // 128 kbit/s stereo at 44.1 kHz: table A, whose subband 0 has a 16-bit class
    f.header = test::layer2_header(kMpeg1, test::k44100, 8, kModeStereo);
    f.bands[0][0] = {15, 2, {3}, {32767, 65534, 0}};
    f.bands[0][1] = {1, 2, {3}, {31}}; // unused grouped code: zeros
    decode(f);
    EXPECT_EQ(bit_position(stream), written_bits);
    EXPECT_EQ(sample(0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(sample(0, 1, 0), 32767.0f * 2.0f / 65535.0f);
    EXPECT_FLOAT_EQ(sample(0, 2, 0), -32767.0f * 2.0f / 65535.0f);
    for (int slot = 0; slot < 36; ++slot) EXPECT_EQ(sample(1, slot, 0), 0.0f);
}

struct SelectionCase {
    int32_t scfsi;
    std::vector<uint32_t> indexes;
    std::array<float, 3> parts;
};

TEST_F(SampleDecoding, ScaleFactorSelectionSharesIndexesBetweenParts) {
    const SelectionCase cases[] = {
        {0, {3, 6, 9}, {1.0f, 0.5f, 0.25f}},
        {1, {3, 6}, {1.0f, 1.0f, 0.5f}},
        {2, {6}, {0.5f, 0.5f, 0.5f}},
        {3, {3, 6}, {1.0f, 0.5f, 0.5f}},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.scfsi);
        FrameCoding f = lsf_mono();
        f.bands[0][0] = {1, c.scfsi, c.indexes, {26}};
        decode(f);
        EXPECT_EQ(bit_position(stream), written_bits);
        EXPECT_EQ(state.subbands[0].scalefactor[0], c.parts);
        // granules 0-3 use part 0, 4-7 part 1, 8-11 part 2
        for (int slot = 0; slot < 36; ++slot)
            EXPECT_FLOAT_EQ(sample(0, slot, 0), 2.0f / 3.0f * c.parts[size_t(slot / 12)]);
    }
}

TEST_F(SampleDecoding, JointSubbandsShareCodesButNotScaleFactors) {
    FrameCoding f;
    // 112 kbit/s joint stereo at 44.1 kHz (table A), mode extension 0: bound 4
    f.header = test::layer2_header(kMpeg1, test::k44100, 7, kModeJointStereo, 0);
    f.bands[0][1] = {1, 2, {3}, {26}};      // below the bound: channel 1 alone
    f.bands[5][0] = {1, 2, {3}, {5}};       // shared allocation and codes
    f.bands[5][1] = {0, 0, {6, 9, 12}, {}}; // ... but its own selection and indexes
    decode(f);
    EXPECT_EQ(state.bound, 4);
    EXPECT_EQ(state.subbands[5].allocation[1], 1);
    EXPECT_EQ(bit_position(stream), written_bits);
    const float grouped[3] = {2.0f / 3.0f, 0.0f, -2.0f / 3.0f};
    const float right_scale[3] = {0.5f, 0.25f, 0.125f};
    for (int slot = 0; slot < 36; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(sample(0, slot, 0), 0.0f);
        EXPECT_FLOAT_EQ(sample(1, slot, 0), 2.0f / 3.0f);
        EXPECT_FLOAT_EQ(sample(0, slot, 5), grouped[slot % 3]);
        EXPECT_FLOAT_EQ(sample(1, slot, 5), grouped[slot % 3] * right_scale[slot / 12]);
    }
}

TEST_F(SampleDecoding, JointPlainCodesUseEachChannelsStep) {
    FrameCoding f;
    f.header = test::layer2_header(kMpeg1, test::k44100, 7, kModeJointStereo, 3); // bound 16
    f.bands[20][0] = {3, 2, {3}, {0, 3, 6}}; // table A subband 20: class 3 is 7 levels
    f.bands[20][1] = {0, 2, {0}, {}};
    decode(f);
    EXPECT_EQ(bit_position(stream), written_bits);
    const float step = 2.0f / 7.0f;
    const float expected[3] = {-3 * step, 0.0f, 3 * step};
    for (int slot = 0; slot < 36; ++slot) {
        EXPECT_FLOAT_EQ(sample(0, slot, 20), expected[slot % 3]);
        EXPECT_FLOAT_EQ(sample(1, slot, 20), 2.0f * expected[slot % 3]);
    }
}

} // namespace
} // namespace sotto::mpeg
