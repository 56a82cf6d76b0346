// Decodes sample data, unit by unit, into interleaved 16-bit PCM.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/wave/wave_coding.h"

namespace sotto {

struct DecodedUnits {
    uint32_t frames = 0;
    uint32_t damaged = 0; // blocks damaged beyond decoding, which give no frames
};

// Decodes the units in `data`, the last of which may be cut short, into `out` (room
// for the frames of every unit begun).
DecodedUnits decode_wave_units(const WaveCoding &coding, std::span<const uint8_t> data, int16_t *out);

} // namespace sotto
