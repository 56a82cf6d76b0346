// The Ogg page: its header, the CRC that proves it, and the beginning-of-stream pages
// that say which logical streams a physical stream multiplexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sotto::ogg {

// The fixed part of a page header, before its segment table.
inline constexpr std::size_t page_header_bytes = 27;
inline constexpr std::size_t largest_page_bytes = page_header_bytes + 255 + 255 * 255;

struct Page {
    std::size_t start = 0;        // offset of the capture pattern
    std::size_t header_bytes = 0; // fixed header and segment table
    std::size_t body_bytes = 0;
    uint32_t serial = 0;
    bool beginning_of_stream = false;
    std::size_t end() const { return start + header_bytes + body_bytes; }
};

// The page at `at` when all of it lies in `bytes` and its CRC holds.
std::optional<Page> page_at(std::span<const uint8_t> bytes, std::size_t at);

// The first page at or after `from` (capture pattern, whole, CRC holding).
std::optional<Page> first_page(std::span<const uint8_t> bytes, std::size_t from = 0);

// The beginning-of-stream page, among those that open the physical stream at `first`,
// whose first packet starts with one of `magics` (the codecs' identification packets);
// the index of the magic that matched goes to `which`. Stops at the first page that
// does not begin a stream, or where `bytes` end.
std::optional<Page> beginning_page_with(std::span<const uint8_t> bytes, const Page &first,
                                        std::span<const std::string_view> magics, std::size_t &which);

} // namespace sotto::ogg
