/*
 * Recognises a FLAC frame header by its sync bits, its code fields, its coded number and its
 * closing CRC-8. frame_header_shape_at parses the fields and works out the header's length, and
 * frame_header_at calls it first because only that length tells where the CRC-8 lies. same_stream
 * compares two headers already parsed.
 */
#include "modules/format_rules/flac_frame_header.h"

#include "modules/format_rules/crc.h"

namespace sotto::flac {
namespace {

constexpr uint32_t reserved_rate_code = 15;
constexpr uint32_t first_reserved_channel_code = 11;
constexpr uint32_t reserved_sample_size_code = 3;
constexpr uint32_t block_size_reserved_code = 0;
constexpr uint32_t block_size_8_bit_code = 6;
constexpr uint32_t block_size_16_bit_code = 7;
constexpr uint32_t rate_8_bit_code = 12;

// Bytes of the UTF-8-like coded frame or sample number starting with `lead`: 1 to 7,
// or 0 when the lead byte is not one that starts such a number.
std::size_t coded_number_bytes(uint8_t lead) {
    if ((lead & 0x80) == 0) return 1;
    for (std::size_t length = 2; length <= 7; ++length) {
        const unsigned ones = 0xFF00u >> length; // the top `length` bits set
        // The mask covers the leading ones and the zero that must follow them. For length 2 the
        // mask is 0xE0 and the expected value 0xC0, so 0xC5 matches; 0x80 to 0xBF and 0xFF match
        // no length and give 0.
        if ((lead & ((ones | (0x80u >> length)) & 0xFF)) == (ones & 0xFF)) return length;
    }
    return 0;
}

std::size_t extra_bytes(uint32_t block_size_code, uint32_t rate_code) {
    std::size_t extra = block_size_code == block_size_8_bit_code    ? 1
                        : block_size_code == block_size_16_bit_code ? 2
                                                                    : 0;
    if (rate_code == rate_8_bit_code)
        extra += 1;
    else if (rate_code > rate_8_bit_code && rate_code < reserved_rate_code)
        extra += 2;
    return extra;
}

} // namespace

std::optional<FrameHeader> frame_header_at(std::span<const uint8_t> bytes) {
    const auto header = frame_header_shape_at(bytes);
    if (!header || crc::flac_header(bytes.first(header->bytes - 1)) != bytes[header->bytes - 1]) return std::nullopt;
    return header;
}

std::optional<FrameHeader> frame_header_shape_at(std::span<const uint8_t> bytes) {
    // Six bytes are the shortest header (4 fixed, a one-byte number, the CRC-8), so bytes[4] can
    // be read below. The mask leaves out the lowest bit of the second byte, which is the blocking
    // strategy.
    if (bytes.size() < 6 || bytes[0] != 0xFF || (bytes[1] & 0xFE) != 0xF8) return std::nullopt;
    FrameHeader header;
    header.variable_block_size = (bytes[1] & 1) != 0;
    const uint32_t block_size_code = bytes[2] >> 4;
    header.sample_rate_code = bytes[2] & 0x0F;
    header.channel_code = bytes[3] >> 4;
    header.sample_size_code = (bytes[3] >> 1) & 0x07;
    if (block_size_code == block_size_reserved_code || header.sample_rate_code == reserved_rate_code ||
        header.channel_code >= first_reserved_channel_code || header.sample_size_code == reserved_sample_size_code ||
        (bytes[3] & 1) != 0)
        return std::nullopt;
    const std::size_t number = coded_number_bytes(bytes[4]);
    // With fixed blocks the number counts frames and takes at most 6 bytes; only a sample number,
    // used with variable blocks, may take 7.
    if (number == 0 || (!header.variable_block_size && number > 6)) return std::nullopt;
    // A one-byte number with block size code 7 and rate code 12 gives 4 + 1 + 3 + 1 = 9 bytes.
    header.bytes = 4 + number + extra_bytes(block_size_code, header.sample_rate_code) + 1;
    if (bytes.size() < header.bytes) return std::nullopt;
    for (std::size_t i = 5; i < 4 + number; ++i)
        if ((bytes[i] & 0xC0) != 0x80) return std::nullopt;
    return header;
}

bool same_stream(const FrameHeader &a, const FrameHeader &b) {
    return a.variable_block_size == b.variable_block_size && a.sample_rate_code == b.sample_rate_code &&
           a.sample_size_code == b.sample_size_code;
}

} // namespace sotto::flac
