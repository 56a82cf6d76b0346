// Layer III decoding (not built yet: every frame is refused as undecodable).
#include "codecs/mpeg/layer3/layer3_state.h"

#include <new>

#include "sotto/channels.h"

namespace sotto::mpeg {

Layer3State *layer3_state_new() { return new (std::nothrow) Layer3State{}; }
void layer3_state_free(Layer3State *state) { delete state; }
void clear_layer3_channels(Layer3State &state) {
    for (auto &c : state.channels) {
        c.xr.fill(0.0f);
        c.overlap = {};
        c.hybrid_out = {};
    }
}

void layer3_decode_frame(BitStream &, MpegFrame &frame, Layer3State &, SynthesisState *, SynthesisState *) {
    raise_decode_error(frame.engine);
}

} // namespace sotto::mpeg
