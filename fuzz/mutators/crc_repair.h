// Makes the checksums of a mutated Ogg or FLAC stream right again, so that the fuzzer's
// changes reach the decoder instead of failing the library's first check: every
// FLAC frame header gets its CRC-8 and every frame its CRC-16 (up to the next frame
// header), then every Ogg page its CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sotto::fuzz {

void repair_flac_frames(std::span<uint8_t> bytes);
void repair_ogg_pages(std::span<uint8_t> bytes);

} // namespace sotto::fuzz
