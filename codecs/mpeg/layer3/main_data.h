// The bit reservoir: a frame's main data may begin in earlier frames' bytes.
#pragma once

#include <cstdint>

#include "codecs/mpeg/bits/bit_stream.h"

namespace sotto::mpeg {

// Copies the frame's main data (main_data_begin bytes back from the frame's own part of
// the reservoir, total_part2_3_bits long) to the start of the frame buffer and puts the
// cursor on its first bit. Returns false, leaving the frame buffer alone, when the
// reservoir does not yet hold that many earlier bytes. Counts this frame's bytes into
// the reservoir fill either way. Every index stays inside the ring and the buffer.
bool assemble_main_data(BitStream &stream, int32_t main_data_begin, int32_t total_part2_3_bits);

// Counts the main data of a frame that is read but not decoded into the reservoir
// fill, as decoding it would have, so that the frames after it find their bytes.
void count_main_data(BitStream &stream);

} // namespace sotto::mpeg
