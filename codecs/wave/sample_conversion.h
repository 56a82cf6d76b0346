// Turns WAVE sample data of any supported encoding into 16-bit PCM. Wider integer
// samples keep their top 16 bits; float samples are scaled by 32768, rounded and
// clipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/wave/wave_format.h"

namespace sotto {

// Converts `samples` samples from `in` to little-endian 16-bit samples in `out`
// (2 × samples bytes). `out` may be `in` only for the 16-bit encoding.
void convert_to_pcm16(SampleEncoding encoding, const uint8_t *in, std::size_t samples,
                      uint8_t *out);

} // namespace sotto
