// The boxes of an MP4 file: a 32-bit size (1: a 64-bit size follows the type; 0: to the
// end of the file), a four-letter type, then the body.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "codecs/wave/byte_order.h"

namespace sotto::mp4 {

inline constexpr std::size_t box_header_bytes = 8;
inline constexpr std::size_t large_box_header_bytes = 16;

struct BoxHeader {
    std::array<char, 4> code{}; // the type, kept: the bytes it came from may move
    uint64_t header_size = 0;   // 8 or 16
    uint64_t size = 0;          // header and body; 0 for "to the end"
    std::string_view type() const { return {code.data(), code.size()}; }
};

// The header at the start of `bytes` (which must hold 8 bytes, or 16 for a 64-bit size),
// or nothing when it is too short or its size is smaller than its header.
inline std::optional<BoxHeader> box_header(std::span<const uint8_t> bytes) {
    if (bytes.size() < box_header_bytes) return std::nullopt;
    BoxHeader header{{char(bytes[4]), char(bytes[5]), char(bytes[6]), char(bytes[7])},
                     box_header_bytes,
                     read_u32(bytes, 0, ByteOrder::big)};
    if (header.size == 1) {
        if (bytes.size() < large_box_header_bytes) return std::nullopt;
        header.header_size = large_box_header_bytes;
        header.size = read_u64(bytes, 8, ByteOrder::big);
    }
    if (header.size != 0 && header.size < header.header_size) return std::nullopt;
    return header;
}

// Calls `visit(type, body)` for each box that lies wholly inside `bytes` (a box running
// to the end takes the rest) and stops at the first that does not.
template <typename Visit> void for_each_box(std::span<const uint8_t> bytes, Visit visit) {
    while (const std::optional<BoxHeader> header = box_header(bytes)) {
        const uint64_t size = header->size == 0 ? bytes.size() : header->size;
        if (size > bytes.size()) return;
        visit(header->type(), bytes.subspan(header->header_size, size - header->header_size));
        bytes = bytes.subspan(size);
    }
}

} // namespace sotto::mp4
