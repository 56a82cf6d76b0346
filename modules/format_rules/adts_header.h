// The 7-byte header of an ADTS frame (AAC audio as a stream of self-describing frames)
// and the rule that tells one from other bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sotto::adts {

inline constexpr std::size_t header_bytes = 7;

struct Header {
    uint32_t sampling_index = 0; // 0..12: 96000 Hz down to 7350 Hz
    uint32_t channel_configuration = 0;
    uint32_t frame_length = 0; // bytes of the whole frame, header included
    uint32_t raw_blocks = 1;   // blocks of 1024 samples per channel in the frame
};

// The rate a sampling index names (0 for an index that names none).
uint32_t sampling_rate(uint32_t sampling_index);

// The header at the start of `bytes`: the 12-bit sync word, layer 0, a sampling index
// that names a rate, and a frame length that holds at least the header (and its CRC
// when the protection bit says there is one). Nothing when the bytes are not one.
std::optional<Header> parse_header(std::span<const uint8_t> bytes);

// A header at `at` whose frame is followed by the header of another frame of the same
// rate and channels. Where the following header lies past the end of `bytes`, only a
// header at the first byte counts (a stream of one frame, or a head too short to say).
bool confirmed_frame_at(std::span<const uint8_t> bytes, std::size_t at);

} // namespace sotto::adts
