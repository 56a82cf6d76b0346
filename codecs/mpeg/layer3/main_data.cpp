/*
 * Gathers a frame's main data from the ring into the frame buffer, in two pieces where it runs
 * past the ring's end.
 */
#include "codecs/mpeg/layer3/main_data.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sotto::mpeg {

void count_main_data(BitStream &stream) {
    const uint32_t appended = (stream.reservoir_write - stream.reservoir_frame_start) % kReservoirBytes;
    stream.reservoir_fill = std::min(stream.reservoir_fill + appended, kReservoirBytes);
}

bool assemble_main_data(BitStream &stream, int32_t main_data_begin, int32_t total_part2_3_bits) {
    // Tested before this frame's own bytes are counted, since main_data_begin reaches back into
    // earlier ones.
    const bool held = stream.reservoir_fill >= uint32_t(main_data_begin);
    count_main_data(stream);
    if (!held) return false;

    const uint32_t bytes = std::min((uint32_t(total_part2_3_bits) + 7) / 8, kFrameBufferBytes);
    // Adding the ring size first keeps the difference from going below zero: frame start 10 and
    // begin 30 give 20 bytes before the ring's end.
    const uint32_t start =
        (stream.reservoir_frame_start + kReservoirBytes - uint32_t(main_data_begin)) % kReservoirBytes;
    std::array<uint8_t, kFrameBufferBytes> main_data;
    const uint32_t first = std::min(bytes, kReservoirBytes - start);
    std::memcpy(main_data.data(), stream.reservoir.data() + start, first);
    std::memcpy(main_data.data() + first, stream.reservoir.data(), bytes - first);
    load_frame_bytes(stream, main_data.data(), bytes);
    reset_cursor(stream);
    return true;
}

} // namespace sotto::mpeg
