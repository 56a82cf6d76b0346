// Transforms of eight neighbouring subbands at once with AVX, for the processors that
// have it, with results identical to imdct_long and imdct_short applied to each.
#pragma once

#include <cstdint>

#include "codecs/mpeg/layer3/layer3_state.h"

namespace sotto::mpeg {

bool imdct_x8_available();
// Subbands first_subband .. first_subband + 7; first_subband is a multiple of 4.
void imdct_long_x8(Layer3Channel &channel, int32_t first_subband, int32_t block_type);
void imdct_short_x8(Layer3Channel &channel, int32_t first_subband);

} // namespace sotto::mpeg
