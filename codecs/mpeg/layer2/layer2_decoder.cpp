// Layer II frame decoding: table selection, side information, samples, synthesis.
#include "codecs/mpeg/layer_decoders.h"

#include "codecs/mpeg/layer2/allocation_selection.h"
#include "codecs/mpeg/layer2/sample_decoding.h"
#include "codecs/mpeg/layer2/side_information.h"
#include "codecs/mpeg/layer2/synthesis_feed.h"
#include "sotto/channels.h"

namespace sotto::mpeg {

void decode_layer2(BitStream &stream, MpegFrame &frame, SynthesisState *left, SynthesisState *right) {
    // The calls follow the bitstream, and each needs what the one before it left in `state`:
    // allocations decide which selections are present, selections how many scale factors follow,
    // and read_samples takes its classes from what read_scale_factors stored.
    Layer2State state;
    state.engine = frame.engine;
    if (!set_up_frame(frame.header, state)) raise_decode_error(frame.engine);
    read_allocations(stream, state);
    read_scale_factor_selection(stream, state);
    read_scale_factors(stream, state);
    read_samples(stream, state);
    feed_synthesis(state, left, right);
}

} // namespace sotto::mpeg
