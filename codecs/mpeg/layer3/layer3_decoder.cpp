// Layer III decoding (not built yet: every frame is refused as undecodable).
#include "codecs/mpeg/layer_decoders.h"

#include <new>

#include "sotto/channels.h"

namespace sotto::mpeg {

struct Layer3State {};

Layer3State *layer3_state_new() { return new (std::nothrow) Layer3State{}; }
void layer3_state_free(Layer3State *state) { delete state; }
void clear_layer3_channels(Layer3State &) {}

void layer3_decode_frame(BitStream &, MpegFrame &frame, Layer3State &, SynthesisState *, SynthesisState *) {
    raise_decode_error(frame.engine);
}

} // namespace sotto::mpeg
