/*
 * Finds Ogg pages in a buffer and picks out the one that opens a wanted logical stream. page_at
 * proves a single page by its capture pattern, its lengths and its CRC; the other two functions
 * rely on it, first_page by trying successive offsets and beginning_page_with by stepping from the
 * end of one page to the start of the next. Pages hold offsets into the caller's bytes, not
 * copies, so they are meaningful only with the same buffer.
 */
#include "modules/format_rules/ogg_page.h"

#include <algorithm>
#include <array>

#include "modules/format_rules/crc.h"

namespace sotto::ogg {
namespace {

constexpr std::array<uint8_t, 4> capture_pattern{'O', 'g', 'g', 'S'};
constexpr std::size_t header_type_offset = 5;
constexpr std::size_t serial_offset = 14;
constexpr std::size_t crc_offset = 22;
constexpr std::size_t segment_count_offset = 26;
constexpr uint8_t beginning_flag = 0x02;

uint32_t le32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The page's CRC, taken with its own CRC field as zeros.
uint32_t page_crc(std::span<const uint8_t> page) {
    // The running value passes through all three calls, so the result equals one CRC over the
    // whole page with its field zeroed, without copying or changing the page.
    constexpr std::array<uint8_t, 4> zeros{};
    uint32_t value = crc::ogg(page.first(crc_offset));
    value = crc::ogg(zeros, value);
    return crc::ogg(page.subspan(crc_offset + 4), value);
}

} // namespace

std::optional<Page> page_at(std::span<const uint8_t> bytes, std::size_t at) {
    // The first test keeps the unsigned subtraction in the second from wrapping round when `at`
    // lies past the end.
    if (at > bytes.size() || bytes.size() - at < page_header_bytes) return std::nullopt;
    const auto head = bytes.subspan(at);
    if (!std::equal(capture_pattern.begin(), capture_pattern.end(), head.begin()) || head[4] != 0) return std::nullopt;
    Page page;
    page.start = at;
    page.header_bytes = page_header_bytes + head[segment_count_offset];
    if (head.size() < page.header_bytes) return std::nullopt;
    // The body length is the sum of the segment table: entries 255, 255 and 10 make 520 bytes, and
    // with a header of 27 + 3 the page takes 550.
    for (std::size_t i = page_header_bytes; i < page.header_bytes; ++i) page.body_bytes += head[i];
    if (head.size() < page.header_bytes + page.body_bytes) return std::nullopt;
    const auto whole = head.first(page.header_bytes + page.body_bytes);
    if (page_crc(whole) != le32(whole, crc_offset)) return std::nullopt;
    page.serial = le32(whole, serial_offset);
    page.beginning_of_stream = (whole[header_type_offset] & beginning_flag) != 0;
    return page;
}

std::optional<Page> first_page(std::span<const uint8_t> bytes, std::size_t from) {
    for (std::size_t at = from; at + page_header_bytes <= bytes.size(); ++at) {
        // A cheap first-byte test spares most offsets the full check. A capture pattern that
        // occurs by chance inside other data fails in page_at, and the scan goes on one byte
        // later.
        if (bytes[at] != capture_pattern[0]) continue;
        if (const auto page = page_at(bytes, at)) return page;
    }
    return std::nullopt;
}

std::optional<Page> beginning_page_with(std::span<const uint8_t> bytes, const Page &first,
                                        std::span<const std::string_view> magics, std::size_t &which) {
    // `first` must come from these same `bytes`, because its offsets are used below without
    // another bounds check. `which` is left untouched when nothing matches.
    for (std::optional<Page> page = first; page && page->beginning_of_stream; page = page_at(bytes, page->end())) {
        const auto body = bytes.subspan(page->start + page->header_bytes, page->body_bytes);
        for (std::size_t i = 0; i < magics.size(); ++i) {
            const std::string_view magic = magics[i];
            if (body.size() >= magic.size() && std::equal(magic.begin(), magic.end(), body.begin(),
                                                          [](char m, uint8_t b) { return uint8_t(m) == b; })) {
                which = i;
                return page;
            }
        }
    }
    return std::nullopt;
}

} // namespace sotto::ogg
