// Layer III side information: the per-frame fields and one GranuleInfo per granule and
// channel, in the MPEG-1 layout or the one of the lower sampling frequencies.
#pragma once

#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer3/layer3_state.h"

namespace sotto::mpeg {

// Reads from the cursor (just after the header and CRC). Sets main_data_begin,
// private_bits, scfsi, the granule records and total_part2_3_bits. A big_values above
// 288 or window switching with block type 0 ends the frame through raise_decode_error.
void read_side_info(BitStream &stream, const FrameHeader &header, Layer3State &state);

} // namespace sotto::mpeg
