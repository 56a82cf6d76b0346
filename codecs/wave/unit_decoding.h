// Decodes sample data, unit by unit, into interleaved 16-bit PCM.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/wave/wave_coding.h"

namespace sotto {

// Decodes the units in `data`, the last of which may be cut short, into `out` (room
// for the frames of every unit begun). Returns the frames written, or -1 when a block
// is damaged beyond decoding.
int32_t decode_wave_units(const WaveCoding &coding, std::span<const uint8_t> data, int16_t *out);

} // namespace sotto
