#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/mpeg/layer_decoders.h"
#include "engine/decode_escape.h"
#include "frame_encoder.h"
#include "frame_headers.h"

namespace sotto::mpeg {
namespace {

using test::ChannelCoding;
using test::FrameCoding;

constexpr int16_t kUntouched = 0x5A5A;

// Decodes frames into an interleaved or single-channel PCM block through real
// synthesis states, the way the codec routes its outputs.
class Layer2Decoding : public testing::Test {
protected:
    Layer2Decoding() {
        synthesis_reset(left);
        synthesis_reset(right);
    }
    enum class Routing { Stereo, LeftOnly, Mix };

    // Decodes `frames` copies of the frame; returns the samples each call wrote.
    std::vector<int16_t> decode(const FrameCoding &frame, Routing routing, int32_t rate_shift = 0, int frames = 2) {
        const test::BitWriter bits = test::encode_frame(frame);
        std::vector<int16_t> all;
        for (int i = 0; i < frames; ++i) {
            bits.load_into(stream);
            pcm.fill(kUntouched);
            run(frame.header, routing, rate_shift);
            all.insert(all.end(), pcm.begin(), pcm.begin() + written());
        }
        return all;
    }

    void run(const FrameHeader &header, Routing routing, int32_t rate_shift) {
        MpegFrame frame;
        frame.header = header;
        left.rate_shift = right.rate_shift = rate_shift;
        left.pcm_out = pcm.data();
        right.pcm_out = pcm.data() + 1;
        left.pcm_stride = routing == Routing::Stereo ? 2 : 1;
        right.pcm_stride = 2;
        SynthesisState *r = routing == Routing::Stereo ? &right : routing == Routing::Mix ? &left : nullptr;
        decode_layer2(stream, frame, &left, r);
    }
    // Samples up to the furthest write cursor.
    size_t written() const { return size_t(std::max(left.pcm_out - pcm.data(), right.pcm_out - pcm.data() - 1)); }

    BitStream stream;
    SynthesisState left, right;
    std::array<int16_t, 4608> pcm{};
};

bool all_zero(const std::vector<int16_t> &v) {
    return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
}

// 192 kbit/s stereo at 32 kHz: table B, 30 subbands. A steady grouped code in one
// subband of both channels.
FrameCoding tone_in_subband(int sb, uint32_t left_code = 26, uint32_t right_code = 26) {
    FrameCoding f;
    f.header = test::layer2_header(kMpeg1, test::k32000, 10, kModeStereo);
    f.bands[size_t(sb)][0] = {1, 2, {12}, {left_code}};
    f.bands[size_t(sb)][1] = {1, 2, {12}, {right_code}};
    return f;
}

TEST_F(Layer2Decoding, FullRateFrameGives1152FramesPerChannel) {
    auto out = decode(tone_in_subband(3), Routing::Stereo, 0, 1);
    EXPECT_EQ(out.size(), 2u * 1152u);
    EXPECT_EQ(left.pcm_out, pcm.data() + 2 * 1152);
    EXPECT_FALSE(all_zero(out));
}

TEST_F(Layer2Decoding, HalfRateSynthesizesOnlyTheLowSixteenSubbands) {
    auto high = decode(tone_in_subband(20), Routing::Stereo, 1);
    EXPECT_EQ(high.size(), 2u * 2u * 576u);
    EXPECT_TRUE(all_zero(high));

    synthesis_reset(left);
    synthesis_reset(right);
    auto low = decode(tone_in_subband(15), Routing::Stereo, 1);
    EXPECT_EQ(low.size(), 2u * 2u * 576u);
    EXPECT_FALSE(all_zero(low));

    synthesis_reset(left);
    auto quarter = decode(tone_in_subband(8), Routing::LeftOnly, 2);
    EXPECT_EQ(quarter.size(), 2u * 288u);
    EXPECT_TRUE(all_zero(quarter));
}

TEST_F(Layer2Decoding, MixingOppositeChannelsCancels) {
    // codes 26 and 0: +2/3 and -2/3 of the same scale factor
    const FrameCoding opposite = tone_in_subband(2, 26, 0);
    auto mixed = decode(opposite, Routing::Mix);
    EXPECT_EQ(mixed.size(), 2u * 1152u);
    EXPECT_TRUE(all_zero(mixed));

    synthesis_reset(left);
    EXPECT_FALSE(all_zero(decode(opposite, Routing::LeftOnly)));
}

TEST_F(Layer2Decoding, MixingEqualChannelsMatchesOneChannel) {
    const FrameCoding same = tone_in_subband(2);
    auto mixed = decode(same, Routing::Mix);
    synthesis_reset(left);
    EXPECT_EQ(mixed, decode(same, Routing::LeftOnly));
}

TEST_F(Layer2Decoding, SingleChannelFrameFeedsBothOutputs) {
    FrameCoding mono;
    mono.header = test::layer2_header(kMpeg1, test::k32000, 6, kModeSingleChannel);
    mono.bands[1][0] = {2, 0, {10, 11, 12}, {60, 64, 124}};
    auto stereo = decode(mono, Routing::Stereo, 0, 1);
    ASSERT_EQ(stereo.size(), 2u * 1152u);
    EXPECT_FALSE(all_zero(stereo));
    for (size_t i = 0; i < stereo.size(); i += 2) ASSERT_EQ(stereo[i], stereo[i + 1]) << i;

    synthesis_reset(left);
    auto mixed = decode(mono, Routing::Mix, 0, 1);
    synthesis_reset(left);
    EXPECT_EQ(mixed, decode(mono, Routing::LeftOnly, 0, 1));
}

TEST_F(Layer2Decoding, BoundAboveTheCodedSubbandsEndsTheFrameBeforeOutput) {
    FrameCoding f;
    // 64 kbit/s joint stereo at 48 kHz: table C with 8 subbands; extension 3 asks for 16
    f.header = test::layer2_header(kMpeg1, test::k48000, 4, kModeJointStereo, 3);
    test::encode_frame(tone_in_subband(1)).load_into(stream);
    pcm.fill(kUntouched);
    EXPECT_THROW(run(f.header, Routing::Stereo, 0), DecodeEscape);
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](int16_t s) { return s == kUntouched; }));
    EXPECT_EQ(left.pcm_out, pcm.data());
}

// A frame body far shorter than its allocations ask for, and one of all ones: the
// reader sees zeros past the data, every index stays in its table (the sanitizer
// build checks the accesses) and a whole frame of PCM is still produced.
TEST_F(Layer2Decoding, DamagedBodiesStayInsideTheirBuffers) {
    const FrameHeader widest = test::layer2_header(kMpeg1, test::k48000, 14, kModeStereo);
    const FrameHeader joint = test::layer2_header(kMpeg1, test::k44100, 7, kModeJointStereo, 1);
    const FrameHeader lsf = test::layer2_header(kMpeg2, test::k32000, 14, kModeSingleChannel);
    std::vector<uint8_t> ones(kFrameBufferBytes, 0xFF);
    for (const FrameHeader &header : {widest, joint, lsf}) {
        for (uint32_t length : {8u, 64u, kFrameBufferBytes}) {
            load_frame_bytes(stream, ones.data(), length);
            reset_cursor(stream);
            run(header, Routing::Stereo, 0);
            EXPECT_EQ(written(), 2u * 1152u);
            EXPECT_LE(bit_position(stream), 32u * (kFrameBufferWords + 1));
        }
    }
}

} // namespace
} // namespace sotto::mpeg
