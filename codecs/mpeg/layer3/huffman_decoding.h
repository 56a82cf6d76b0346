// Huffman decoding and requantisation of one granule and channel into its spectrum.
#pragma once

#include <cstdint>

#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer3/layer3_state.h"

namespace sotto::mpeg {

// Reads the Huffman data that follows the scale factors (the cursor is on its first
// bit; `part2_start` is the bit position where the scale factors began) and fills the
// channel's xr and zero_subbands. Leaves the cursor exactly part2_3_length bits after
// part2_start, whether the data ended early or ran over.
void decode_spectrum(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule, int32_t channel,
                     uint32_t part2_start);

} // namespace sotto::mpeg
