// Transforms of four neighbouring subbands at once, with results identical to
// imdct_long and imdct_short applied to each of them.
#pragma once

#include <cstdint>

#include "codecs/mpeg/layer3/layer3_state.h"

namespace sotto::mpeg {

// Subbands first_subband .. first_subband + 3; first_subband is a multiple of 4.
void imdct_long_x4(Layer3Channel &channel, int32_t first_subband, int32_t block_type);
void imdct_short_x4(Layer3Channel &channel, int32_t first_subband);

} // namespace sotto::mpeg
