// Turns WAVE samples that are stored one by one (integer, float, A-law, µ-law) into
// 16-bit PCM. Wider integers keep their 16 most significant bits; floats are scaled
// by 32768, rounded to the nearest integer (ties to even) and clipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/wave/wave_coding.h"

namespace sotto {

// Converts `samples` samples of `coding` from `in` into `out`.
void convert_to_pcm16(const WaveCoding &coding, const uint8_t *in, std::size_t samples, int16_t *out);

} // namespace sotto
