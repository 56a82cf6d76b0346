// The FLAC frame header: its sync code, the fields that may leave the rate and the
// sample size to STREAMINFO, and the CRC-8 that closes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sotto::flac {

// Longest frame header: sync and codes (4), a 7-byte coded number, 2 bytes of block
// size, 2 of rate, the CRC-8.
inline constexpr std::size_t largest_frame_header_bytes = 16;

struct FrameHeader {
    std::size_t bytes = 0;         // with its CRC-8
    uint32_t sample_rate_code = 0; // 0: the rate is STREAMINFO's
    uint32_t channel_code = 0;
    uint32_t sample_size_code = 0; // 0: the sample size is STREAMINFO's
    bool variable_block_size = false;
    bool leaves_format_to_streaminfo() const { return sample_rate_code == 0 || sample_size_code == 0; }
};

// The frame header at the start of `bytes`, when its codes are not reserved, its coded
// number is well formed and its CRC-8 holds.
std::optional<FrameHeader> frame_header_at(std::span<const uint8_t> bytes);

// The same without the CRC-8 test: what a header would be once its CRC-8 is made right.
std::optional<FrameHeader> frame_header_shape_at(std::span<const uint8_t> bytes);

// Whether two headers belong to one stream: the same blocking strategy, rate and sample
// size codes.
bool same_stream(const FrameHeader &a, const FrameHeader &b);

} // namespace sotto::flac
