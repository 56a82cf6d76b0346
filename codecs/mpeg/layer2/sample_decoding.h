// The 12 granules of three samples per subband and channel that follow the scale
// factors of a Layer II frame, dequantised into the state's slot rows.
#pragma once

#include "codecs/mpeg/bits/bit_stream.h"
#include "codecs/mpeg/layer2/layer2_state.h"

namespace sotto::mpeg {

// Writes samples[ch][sb][slot] for every slot, channel < channels and sb < sblimit.
void read_samples(BitStream &stream, Layer2State &state);

} // namespace sotto::mpeg
