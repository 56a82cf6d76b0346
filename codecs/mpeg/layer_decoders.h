// The entry points of the three layer decoders, called once per frame by the codec.
#pragma once

#include <cstdint>

#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/synthesis/synthesis.h"

struct Engine;

namespace sotto::mpeg {

// The current frame: its header and what the layer decoders need besides the bits.
// Bad data inside a frame ends the decode through raise_decode_error(engine).
struct MpegFrame {
    FrameHeader header{};
    Engine *engine = nullptr;
    int32_t rate_shift = 0; // output rate reduction, 0..2
};

// Persistent Layer III state (overlap history, previous granule data), owned by the
// codec instance.
struct Layer3State;
Layer3State *layer3_state_new();
void layer3_state_free(Layer3State *state);
void clear_layer3_channels(Layer3State &state);

// Outputs: left and right synthesis states, either may be null; the same state
// passed twice means "mix both channels into one".
void decode_layer1(BitStream &stream, MpegFrame &frame, SynthesisState *left, SynthesisState *right);
void decode_layer2(BitStream &stream, MpegFrame &frame, SynthesisState *left, SynthesisState *right);
void layer3_decode_frame(BitStream &stream, MpegFrame &frame, Layer3State &state, SynthesisState *left,
                         SynthesisState *right);

} // namespace sotto::mpeg
