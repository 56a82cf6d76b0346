// Joint stereo of one granule: mid/side back to left/right, and the reconstruction of
// intensity-coded bands, in long, short and mixed blocks.
#pragma once

#include <cstdint>

#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer3/layer3_state.h"

namespace sotto::mpeg {

// Sum and difference of all 576 lines; both channels then keep the smaller zero count.
void ms_stereo_process(Layer3State &state);

// Everything joint stereo asks for in granule `granule` after both channels are decoded:
// nothing unless ms_stereo or intensity_stereo is set.
void joint_stereo_process(const FrameHeader &header, Layer3State &state, int32_t granule);

} // namespace sotto::mpeg
