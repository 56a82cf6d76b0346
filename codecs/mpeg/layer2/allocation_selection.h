// Which Layer II bit-allocation table a frame header calls for.
#pragma once

#include "codecs/mpeg/frame_header.h"
#include "codecs/mpeg/tables/layer2_quantisation.h"

namespace sotto::mpeg {

// The table for this header, or null when its sample-rate code names no rate.
const AllocationTable *select_allocation_table(const FrameHeader &header);

} // namespace sotto::mpeg
