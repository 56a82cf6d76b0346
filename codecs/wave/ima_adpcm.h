// IMA ADPCM as stored in WAVE files: blocks that start with each channel's first
// sample and step index, followed by 4-bit codes in groups of eight per channel.
#pragma once

#include <cstdint>
#include <span>

namespace sotto {

// Decodes one block, or the leading part of one, into interleaved samples; returns the
// frames written: 1 + 8 per complete group of the channels' codes. A block shorter
// than its header gives none.
uint32_t decode_ima_block(std::span<const uint8_t> block, uint32_t channels, int16_t *out);

} // namespace sotto
