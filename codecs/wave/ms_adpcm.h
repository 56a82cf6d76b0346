// MS ADPCM as stored in WAVE files: blocks that start with each channel's predictor,
// step and two samples, followed by one 4-bit code per sample with the channels in
// turn, the high half of each byte first.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/wave/wave_format.h"

namespace sotto {

// Decodes one block, or the leading part of one, into interleaved samples; returns the
// frames written (0 for a block shorter than its header). A predictor number that the
// stream does not define fails the block: -1.
int32_t decode_ms_block(std::span<const uint8_t> block, uint32_t channels,
                        std::span<const AdpcmCoefficients> predictors, int16_t *out);

} // namespace sotto
