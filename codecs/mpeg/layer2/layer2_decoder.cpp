// Layer II decoding (not built yet: every frame is refused as undecodable).
#include "codecs/mpeg/layer_decoders.h"

#include "sotto/channels.h"

namespace sotto::mpeg {

void decode_layer2(BitStream &, MpegFrame &frame, SynthesisState *, SynthesisState *) {
    raise_decode_error(frame.engine);
}

} // namespace sotto::mpeg
