// The fuzz mutator's checksum repair: after a change anywhere in a page or a frame, the
// Ogg page and the FLAC frame header and frame hold their CRCs again.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fuzz/mutators/crc_repair.h"
#include "modules/format_rules/crc.h"
#include "modules/format_rules/flac_frame_header.h"
#include "modules/format_rules/ogg_page.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A FLAC frame: a header (4096 samples, 44.1 kHz, stereo, 16 bits) with its CRC-8,
// `body` bytes, then its CRC-16.
Bytes flac_frame(uint8_t number, std::size_t body) {
    Bytes frame{0xFF, 0xF8, 0xC9, 0x18, number};
    frame.push_back(crc::flac_header(frame));
    for (std::size_t i = 0; i < body; ++i) frame.push_back(uint8_t(i * 7 + number));
    const uint16_t crc16 = crc::flac_frame(frame);
    frame.push_back(uint8_t(crc16 >> 8));
    frame.push_back(uint8_t(crc16));
    return frame;
}

bool frame_holds(std::span<const uint8_t> frame) {
    return flac::frame_header_at(frame).has_value() && crc::flac_frame(frame) == 0;
}

TEST(CrcRepair, FlacFramesHoldTheirCrcsAgain) {
    Bytes stream = flac_frame(0, 40);
    const std::size_t second = stream.size();
    const Bytes next = flac_frame(1, 50);
    stream.insert(stream.end(), next.begin(), next.end());
    stream[10] ^= 0x40;        // in the first frame's body
    stream[second + 4] = 0x05; // the second frame's number, under its CRC-8
    ASSERT_FALSE(frame_holds(std::span(stream).first(second)));
    ASSERT_FALSE(flac::frame_header_at(std::span(stream).subspan(second)).has_value());
    fuzz::repair_flac_frames(stream);
    EXPECT_TRUE(frame_holds(std::span(stream).first(second)));
    EXPECT_TRUE(frame_holds(std::span(stream).subspan(second)));
}

TEST(CrcRepair, OggPagesHoldTheirCrcsAgain) {
    Bytes stream = read_file(SOTTO_SOURCE_DIR "/tests/library_codecs/data/tone.vorbis.ogg");
    ASSERT_FALSE(stream.empty());
    std::vector<std::size_t> starts;
    std::vector<std::size_t> bodies;
    for (auto page = ogg::page_at(stream, 0); page; page = ogg::page_at(stream, page->end())) {
        starts.push_back(page->start);
        bodies.push_back(page->start + page->header_bytes);
    }
    ASSERT_GE(starts.size(), 3u);
    for (const std::size_t body : bodies) stream[body + 2] ^= 0x11; // a byte in every page's body
    EXPECT_FALSE(ogg::page_at(stream, starts[1]).has_value());
    fuzz::repair_ogg_pages(stream);
    std::size_t pages = 0;
    for (auto page = ogg::page_at(stream, 0); page; page = ogg::page_at(stream, page->end())) ++pages;
    EXPECT_EQ(pages, starts.size());
}

} // namespace
} // namespace sotto::testing
