// Whole frames through layer3_decode_frame: the silence path for main data that the
// reservoir cannot reach, and PCM counts of every output routing.
#include <gtest/gtest.h>

#include <vector>

#include "codecs/mpeg/layer3/layer3_state.h"
#include "layer3_header.h"
#include "tests/support/bit_writer.h"

namespace sotto::mpeg {
namespace {

using test::BitWriter;

// Frames that carry only silent side information are decoded with the reservoir counters set by
// hand, which decides whether their main data can be reached. The fixture holds the decoder state;
// its decode method writes the side information, points the outputs into a marked buffer, runs one
// frame and returns just the samples written. Tests fill the history first, since it outlives a
// call.
FrameHeader header_of(int32_t version, int32_t mode) { return test::layer3_header(version, 0, mode); }

// Side information of silent granules (no scale factor bits, no big values).
void put_side_info(BitWriter &w, const FrameHeader &h, uint32_t main_data_begin) {
    const bool mpeg1 = h.version == kMpeg1;
    const int channels = h.mode == kModeSingleChannel ? 1 : 2;
    // The main data offset must fit its field: below 512 for MPEG-1, below 256 otherwise. The
    // padding after it depends on the channel count, and a wrong width would shift every later
    // field.
    w.put(main_data_begin, mpeg1 ? 9 : 8).put(0, mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    if (mpeg1) w.put(0, 4 * uint32_t(channels));
    for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr)
        for (int ch = 0; ch < channels; ++ch) {
            w.put(0, 12).put(0, 9).put(210, 8).put(0, mpeg1 ? 4 : 9).put(0, 1);
            // With the window switching flag 0, these 22 bits are three 5-bit table numbers and
            // two region lengths. An MPEG-1 stereo frame comes to 20 + 4 * 59 = 256 bits, or 32
            // bytes.
            w.put(0, 15).put(0, 4).put(0, 3);
            w.put(0, mpeg1 ? 3 : 2);
        }
}

// GoogleTest builds a new fixture for each test, but decode calls within one test share the state
// and the stream.
class Layer3Frame : public ::testing::Test {
protected:
    Layer3Frame() : state(layer3_state_new()) {}
    ~Layer3Frame() override { layer3_state_free(state); }

    void fill_history(float value) {
        for (auto &c : state->channels) {
            c.xr.fill(value);
            for (auto &row : c.overlap) row.fill(value);
            for (auto &row : c.hybrid_out) row.fill(value);
        }
    }

    // Decodes one frame into interleaved or single-channel PCM filled with a marker.
    std::vector<int16_t> decode(const FrameHeader &h, uint32_t main_data_begin, uint32_t reservoir_fill,
                                bool left_present, bool right_present, bool mix = false) {
        BitWriter w;
        put_side_info(w, h, main_data_begin);
        w.load_into(stream);
        // The gap of 100 stands for this frame's own bytes, which the tests expect to be added to
        // the fill.
        stream.reservoir_frame_start = 1000;
        stream.reservoir_write = 1100;
        stream.reservoir_fill = reservoir_fill;
        // Room for twice the largest expected output, so a moderate overrun is counted instead of
        // leaving the buffer. The nonzero marker makes unwritten samples fail the silence checks.
        pcm.assign(4 * 1152, 0x7777);
        synthesis_reset(left);
        synthesis_reset(right);
        const int stride = left_present && right_present && !mix ? 2 : 1;
        // Taken after the assign above, which may move the buffer.
        left.pcm_out = pcm.data();
        left.pcm_stride = stride;
        right.pcm_out = pcm.data() + (stride == 2 ? 1 : 0);
        right.pcm_stride = stride;
        MpegFrame frame{h, nullptr, 0};
        SynthesisState *l = left_present ? &left : nullptr;
        // Mixing is requested by passing the same synthesis state for both channels, so only the
        // left pointer advances.
        SynthesisState *r = mix ? l : right_present ? &right : nullptr;
        layer3_decode_frame(stream, frame, *state, l, r);
        size_t written = size_t(std::max(left.pcm_out - pcm.data(), right.pcm_out - pcm.data()));
        // The interleaved right output starts one sample in, so that offset comes off: 2305 - 1 =
        // 2304 for MPEG-1.
        if (stride == 2) written = size_t(std::max(left.pcm_out - pcm.data(), right.pcm_out - pcm.data() - 1));
        return {pcm.begin(), pcm.begin() + long(written)};
    }

    Layer3State *state;
    BitStream stream;
    SynthesisState left, right;
    std::vector<int16_t> pcm;
};

TEST_F(Layer3Frame, UnreachableMainDataGivesSilenceAndEmptiesTheHistory) {
    fill_history(0.5f);
    // One byte short: the frame asks for 100 earlier bytes and the reservoir holds 99.
    std::vector<int16_t> out = decode(header_of(kMpeg1, kModeJointStereo), 100, 99, true, true);
    ASSERT_EQ(out.size(), 2u * 1152u);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    for (const auto &c : state->channels) {
        for (const auto &row : c.overlap)
            for (float v : row) ASSERT_EQ(v, 0.0f);
        for (float v : c.xr) ASSERT_EQ(v, 0.0f);
    }
    EXPECT_EQ(stream.reservoir_fill, 199u); // this frame's bytes count for the next
}

TEST_F(Layer3Frame, ReachableSilentMainDataDecodesAndKeepsTheReservoirCount) {
    fill_history(0.0f);
    // Exactly enough earlier bytes, the other side of the limit.
    std::vector<int16_t> out = decode(header_of(kMpeg1, kModeStereo), 100, 100, true, true);
    ASSERT_EQ(out.size(), 2u * 1152u);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    EXPECT_EQ(stream.reservoir_fill, 200u);
}

TEST_F(Layer3Frame, EveryRoutingWritesOneGranuleOfSamplesPerOutput) {
    struct Case {
        int32_t version, mode;
        bool left, right, mix;
        size_t samples;
    };
    // MPEG-1 gives two granules of 576 samples per output, hence 1152, or 2304 for an interleaved
    // pair; MPEG-2 gives one granule.
    for (const Case &c :
         {Case{kMpeg1, kModeStereo, true, true, false, 2304}, Case{kMpeg1, kModeStereo, true, true, true, 1152},
          Case{kMpeg1, kModeStereo, true, false, false, 1152}, Case{kMpeg1, kModeStereo, false, true, false, 1152},
          Case{kMpeg1, kModeSingleChannel, true, false, false, 1152},
          Case{kMpeg2, kModeJointStereo, true, true, false, 1152},
          Case{kMpeg2, kModeSingleChannel, false, true, false, 576}}) {
        fill_history(0.0f);
        EXPECT_EQ(decode(header_of(c.version, c.mode), 0, 0, c.left, c.right, c.mix).size(), c.samples)
            << c.version << " " << c.mode << " " << c.left << c.right << c.mix;
    }
}

} // namespace
} // namespace sotto::mpeg
