/*
 * Reads the seven bytes that open an ADTS frame and decides whether a position in a buffer starts
 * one. parse_header judges a header by its own bits, while confirmed_frame_at also parses the
 * place where that frame's length says the next one begins and compares the two. Nothing is kept
 * between calls.
 */
#include "modules/format_rules/adts_header.h"

#include <array>

namespace sotto::adts {
namespace {

constexpr std::array<uint32_t, 13> sampling_rates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                     22050, 16000, 12000, 11025, 8000,  7350};
constexpr uint32_t named_sampling_indices = sampling_rates.size();

} // namespace

uint32_t sampling_rate(uint32_t sampling_index) {
    return sampling_index < sampling_rates.size() ? sampling_rates[sampling_index] : 0;
}

std::optional<Header> parse_header(std::span<const uint8_t> b) {
    if (b.size() < header_bytes) return std::nullopt;
    if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return std::nullopt; // sync, then layer 00
    Header header;
    header.sampling_index = (b[2] >> 2) & 0x0F;
    header.channel_configuration = uint32_t(b[2] & 0x01) << 2 | b[3] >> 6;
    // The 13-bit length is spread over three bytes as 2, 8 and 3 bits: low bits 0 in b[3], 0x2E in
    // b[4] and 0x7F in b[5] give 0 + 368 + 3 = 371.
    header.frame_length = uint32_t(b[3] & 0x03) << 11 | uint32_t(b[4]) << 3 | b[5] >> 5;
    header.raw_blocks = (b[6] & 0x03) + 1u;
    const bool has_crc = (b[1] & 0x01) == 0;
    if (header.sampling_index >= named_sampling_indices) return std::nullopt;
    if (header.frame_length < header_bytes + (has_crc ? 2 : 0)) return std::nullopt;
    return header;
}

bool confirmed_frame_at(std::span<const uint8_t> bytes, std::size_t at) {
    if (at >= bytes.size()) return false;
    const std::optional<Header> header = parse_header(bytes.subspan(at));
    if (!header) return false;
    const std::size_t next = at + header->frame_length;
    if (next + header_bytes > bytes.size()) return at == 0;
    const std::optional<Header> following = parse_header(bytes.subspan(next));
    return following && following->sampling_index == header->sampling_index &&
           following->channel_configuration == header->channel_configuration;
}

} // namespace sotto::adts
