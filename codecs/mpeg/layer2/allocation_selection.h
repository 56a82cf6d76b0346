// Which Layer II bit-allocation table a frame header calls for, and the frame-wide
// fields of the decoder state that follow from the header.
#pragma once

#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer2/layer2_state.h"
#include "codecs/mpeg/tables/layer2_quantisation.h"

namespace sotto::mpeg {

// The table for this header, or null when its sample-rate code names no rate.
const AllocationTable *select_allocation_table(const FrameHeader &header);

// Sets channels, bound, sblimit and the subbands' table entries. False when the
// header cannot be decoded: no table for it, or a joint-stereo bound above sblimit.
bool set_up_frame(const FrameHeader &header, Layer2State &state);

} // namespace sotto::mpeg
