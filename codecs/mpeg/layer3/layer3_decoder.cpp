// Layer III frame decoding: side information, main data from the reservoir, then
// granule by granule scale factors, spectrum, joint stereo, hybrid filter bank and
// polyphase synthesis into the outputs.
#include <new>

#include "codecs/mpeg/layer3/layer3_state.h"
#include "codecs/mpeg/layer3/main_data.h"
#include "codecs/mpeg/layer3/scale_factors.h"
#include "codecs/mpeg/layer3/side_info.h"
#include "codecs/mpeg/layer3/huffman_decoding.h"
#include "codecs/mpeg/layer3/stereo.h"
#include "codecs/mpeg/synthesis/subband_rows.h"

namespace sotto::mpeg {

namespace {

// 18 time slots of 32 subbands make up the 576 lines of one granule.
constexpr int32_t kGranuleSlots = 18;
// Synthesis gets only a pointer to the first row and a row count, so padding between rows would
// shift every later slot.
static_assert(sizeof(Layer3Channel::hybrid_out) == sizeof(float) * 32 * kGranuleSlots, "rows one after another");

void synthesize_granule(SynthesisState &out, Layer3Channel &channel) {
    synthesize_rows(out, channel.hybrid_out[0].data(), kGranuleSlots);
}

void decode_channel(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule,
                    int32_t channel) {
    // Taken before the scale factors are read, because part2_3_length counts their bits together
    // with the Huffman bits.
    uint32_t part2_start = bit_position(stream);
    read_scale_factors(stream, header, state, granule, channel);
    decode_spectrum(stream, header, state, granule, channel, part2_start);
}

void transform(Layer3State &state, int32_t granule, int32_t channel) {
    hybrid_transform(state.granules[size_t(granule)][size_t(channel)], state.channels[size_t(channel)],
                     state.rate_shift);
}

// With a null output the transform still runs, so the overlap for the next granule is kept up to
// date.
void decode_single_channel(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule,
                           SynthesisState *out) {
    decode_channel(stream, header, state, granule, 0);
    alias_reduce(state.granules[size_t(granule)][0], state.channels[0]);
    transform(state, granule, 0);
    if (out != nullptr) synthesize_granule(*out, state.channels[0]);
}

// Both spectra must be complete before stereo processing, which rewrites one from the other. The
// outputs then choose the work: the same pointer twice gives a mono mix, two pointers give stereo,
// one gives that side alone, and none skips the transforms.
void decode_two_channels(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule,
                         SynthesisState *left, SynthesisState *right) {
    decode_channel(stream, header, state, granule, 0);
    decode_channel(stream, header, state, granule, 1);
    // Has to come before alias reduction, which mixes lines across subband borders, while stereo
    // works on the lines as they were coded.
    joint_stereo_process(header, state, granule);
    for (int32_t ch = 0; ch < 2; ++ch)
        alias_reduce(state.granules[size_t(granule)][size_t(ch)], state.channels[size_t(ch)]);

    Layer3Channel &c0 = state.channels[0];
    Layer3Channel &c1 = state.channels[1];
    if (left != nullptr && left == right) {
        transform(state, granule, 0);
        transform(state, granule, 1);
        // The channels are averaged after the transform, not as spectra, since each may use its
        // own block type and has its own overlap. Values of 0.6 and 0.2 give 0.4, left in channel
        // 0's rows.
        for (size_t t = 0; t < 18; ++t)
            for (size_t sb = 0; sb < 32; ++sb)
                c0.hybrid_out[t][sb] = (c0.hybrid_out[t][sb] + c1.hybrid_out[t][sb]) * 0.5f;
        synthesize_granule(*left, c0);
    } else if (left != nullptr && right != nullptr) {
        transform(state, granule, 0);
        transform(state, granule, 1);
        synthesize_stereo_rows(*left, *right, c0.hybrid_out[0].data(), c1.hybrid_out[0].data(), kGranuleSlots);
    } else if (left != nullptr) {
        transform(state, granule, 0);
        synthesize_granule(*left, c0);
    } else if (right != nullptr) {
        transform(state, granule, 1);
        synthesize_granule(*right, c1);
    }
}

void decode_granules(BitStream &stream, const FrameHeader &header, Layer3State &state, SynthesisState *left,
                     SynthesisState *right) {
    // An output's own rate_shift replaces the frame's, the left one first; with no output the
    // frame's value stays.
    if (left != nullptr)
        state.rate_shift = left->rate_shift;
    else if (right != nullptr)
        state.rate_shift = right->rate_shift;
    // Granules go in order: granule 1 may copy scale factors from granule 0 and overlaps with its
    // blocks.
    for (int32_t gr = 0; gr < state.granule_count; ++gr) {
        if (header.mode == kModeSingleChannel)
            decode_single_channel(stream, header, state, gr, left != nullptr ? left : right);
        else
            decode_two_channels(stream, header, state, gr, left, right);
    }
}

} // namespace

// Returns null when memory runs out instead of throwing; the caller releases the state with
// layer3_state_free.
Layer3State *layer3_state_new() { return new (std::nothrow) Layer3State{}; }

void layer3_state_free(Layer3State *state) { delete state; }

// Emptying the overlap keeps blocks from before a gap out of the next frame that decodes.
void clear_layer3_channels(Layer3State &state) {
    for (auto &c : state.channels) {
        c.xr.fill(0.0f);
        c.hybrid_out = {};
        c.overlap = {};
    }
}

void layer3_decode_frame(BitStream &stream, MpegFrame &frame, Layer3State &state, SynthesisState *left,
                         SynthesisState *right) {
    const FrameHeader &header = frame.header;
    const bool joint = header.mode == kModeJointStereo;
    // Set before the side information is read, which reports bad fields through this engine.
    state.engine = frame.engine;
    state.rate_shift = frame.rate_shift;
    state.granule_count = header.version == kMpeg1 ? 2 : 1;
    // The extension bits count only in joint stereo mode: 2 is mid/side, 1 is intensity, and 3
    // turns on both.
    state.ms_stereo = joint && (header.mode_extension & 2) != 0;
    state.intensity_stereo = joint && (header.mode_extension & 1) != 0;

    read_side_info(stream, header, state);
    // Needs main_data_begin and the bit total from the side information; on success the cursor
    // stands on granule 0's first scale factor.
    if (!assemble_main_data(stream, state.main_data_begin, state.total_part2_3_bits)) {
        layer3_silence(state.granule_count, left, right);
        clear_layer3_channels(state);
        return;
    }
    decode_granules(stream, header, state, left, right);
}

} // namespace sotto::mpeg
