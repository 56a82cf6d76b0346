// Layer III scale factors of one granule and channel.
#pragma once

#include <cstdint>

#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer3/layer3_state.h"

namespace sotto::mpeg {

// Reads the scale factors at the cursor into the granule's record and sets its
// part2_length (and, for the lower sampling frequencies, preflag and the bit widths).
// Leaves the cursor on the first Huffman bit.
void read_scale_factors(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule,
                        int32_t channel);

} // namespace sotto::mpeg
