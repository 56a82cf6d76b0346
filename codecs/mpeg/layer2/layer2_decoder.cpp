// Layer II frame decoding: table selection, side information, samples, synthesis.
#include "codecs/mpeg/layer_decoders.h"

#include "codecs/mpeg/layer2/allocation_selection.h"
#include "codecs/mpeg/layer2/layer2_state.h"
#include "codecs/mpeg/layer2/sample_decoding.h"
#include "codecs/mpeg/layer2/side_information.h"
#include "codecs/mpeg/layer2/synthesis_feed.h"
#include "sotto/channels.h"

namespace sotto::mpeg {
namespace {

// Fills the frame-wide fields; false when the header asks for something the frame
// cannot hold (a joint-stereo bound above the coded subbands, an unknown rate).
bool prepare_state(const FrameHeader &header, Layer2State &state) {
    const AllocationTable *table = select_allocation_table(header);
    if (table == nullptr) return false;
    state.channels = header.mode == kModeSingleChannel ? 1 : 2;
    state.sblimit = table->sblimit;
    state.bound = header.mode == kModeJointStereo ? (header.mode_extension & 3) * 4 + 4 : 0;
    if (state.bound > state.sblimit) return false;
    for (int32_t sb = 0; sb < state.sblimit; ++sb) state.subbands[size_t(sb)].table_entry = table->entries[size_t(sb)];
    return true;
}

} // namespace

void decode_layer2(BitStream &stream, MpegFrame &frame, SynthesisState *left, SynthesisState *right) {
    Layer2State state;
    state.engine = frame.engine;
    if (!prepare_state(frame.header, state)) raise_decode_error(frame.engine);
    read_allocations(stream, state);
    read_scale_factor_selection(stream, state);
    read_scale_factors(stream, state);
    read_samples(stream, state);
    feed_synthesis(state, left, right);
}

} // namespace sotto::mpeg
