/*
 * Finds FLAC frames and Ogg pages in a buffer and rewrites their checksums in place, without
 * changing its length. For FLAC inside Ogg the pages must be repaired last, since their checksum
 * covers the frame bytes.
 */
#include "fuzz/mutators/crc_repair.h"

#include <vector>

#include "modules/format_rules/crc.h"
#include "modules/format_rules/flac_frame_header.h"
#include "modules/format_rules/ogg_page.h"

namespace sotto::fuzz {
namespace {

constexpr std::size_t ogg_crc_offset = 22;
constexpr std::size_t ogg_segment_count_offset = 26;

void put_le32(std::span<uint8_t> at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Works in two passes: header checksums first, because the frame checksum also covers the header.
void repair_flac_frames(std::span<uint8_t> bytes) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 2 <= bytes.size(); ++at) {
        if (bytes[at] != 0xFF) continue;
        const auto header = flac::frame_header_shape_at(bytes.subspan(at));
        if (!header) continue;
        bytes[at + header->bytes - 1] = crc::flac_header(bytes.subspan(at, header->bytes - 1));
        starts.push_back(at);
        // With the loop's own increment, the search resumes just after the header.
        at += header->bytes - 1;
    }
    // The end of the buffer closes the last frame.
    starts.push_back(bytes.size());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::size_t length = starts[i + 1] - starts[i];
        // Without room for two bytes after the header, the CRC-16 would overwrite the header
        // itself.
        if (length < 2 + flac::frame_header_shape_at(bytes.subspan(starts[i]))->bytes) continue;
        const auto frame = bytes.subspan(starts[i], length);
        const uint16_t crc16 = crc::flac_frame(frame.first(length - 2));
        frame[length - 2] = static_cast<uint8_t>(crc16 >> 8);
        frame[length - 1] = static_cast<uint8_t>(crc16);
    }
}

void repair_ogg_pages(std::span<uint8_t> bytes) {
    for (std::size_t at = 0; at + ogg::page_header_bytes <= bytes.size();) {
        if (bytes[at] != 'O' || bytes[at + 1] != 'g' || bytes[at + 2] != 'g' || bytes[at + 3] != 'S') {
            ++at;
            continue;
        }
        // The segment table follows the fixed header, and its entries add up to the body length:
        // entries 255 and 10 mean 265 bytes.
        const std::size_t header_bytes = ogg::page_header_bytes + bytes[at + ogg_segment_count_offset];
        if (at + header_bytes > bytes.size()) return;
        std::size_t body_bytes = 0;
        for (std::size_t i = at + ogg::page_header_bytes; i < at + header_bytes; ++i) body_bytes += bytes[i];
        if (at + header_bytes + body_bytes > bytes.size()) return; // the last page is cut short
        const auto page = bytes.subspan(at, header_bytes + body_bytes);
        // Ogg defines the checksum over the page with this field zero.
        put_le32(page.subspan(ogg_crc_offset), 0);
        put_le32(page.subspan(ogg_crc_offset), crc::ogg(page));
        at += page.size();
    }
}

} // namespace sotto::fuzz
