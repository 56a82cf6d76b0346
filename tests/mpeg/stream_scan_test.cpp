#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codecs/mpeg/stream_scan.h"
#include "engine_harness.h"
#include "layer1_streams.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::HeaderFields;

TEST(Id3v2, TagSizeCountsSevenBitsPerByteAndTheHeader) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t size;
    };
    const Case cases[] = {
        {{'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x02, 0x01}, 267},
        {{'I', 'D', '3', 4, 0, 0, 0x00, 0x00, 0x00, 0x00}, 10},
        {{'I', 'D', '3', 4, 0, 0x80, 0x7F, 0x7F, 0x7F, 0x7F}, (1u << 28) - 1 + 10},
        {{'I', 'D', '3', 4, 0, 0, 0x80, 0x80, 0x81, 0x80}, 128 + 10}, // top bits ignored
        {{'I', 'D', '2', 4, 0, 0, 0, 0, 2, 1}, 0},
        {{'I', 'D', '3'}, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(id3v2_tag_size(c.bytes), c.size);
}

// The first 152 bytes of a frame of `fields` with `tag` and its fields written at the
// VBR header position X.
std::vector<uint8_t> first_frame(const HeaderFields &fields, const char *tag, std::vector<uint32_t> words,
                                 uint32_t at_offset = 0) {
    std::vector<uint8_t> bytes;
    mpeg_test::append_word(bytes, mpeg_test::header_word(fields));
    const uint32_t x = 4 + side_info_length(parse_header(mpeg_test::header_word(fields))) + at_offset;
    bytes.resize(x, 0);
    if (tag != nullptr) bytes.insert(bytes.end(), tag, tag + 4);
    for (uint32_t w : words) mpeg_test::append_word(bytes, w);
    bytes.resize(kScanBytes, 0);
    return bytes;
}

const HeaderFields kLayer3Stereo{.layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0};

TEST(FirstFrame, XingFrameCountGivesTheDuration) {
    FirstFrame first;
    ASSERT_TRUE(examine_first_frame(first_frame(kLayer3Stereo, "Xing", {1, 1000}), 1'000'000, first));
    EXPECT_EQ(first.duration_ms, 26122u);
    EXPECT_TRUE(first.vbr_header_found);
    EXPECT_EQ(first.info.bitrate, int32_t((1'000'000u / 26122u) << 3));
    EXPECT_EQ(first.info.sample_rate, 44100);
    EXPECT_FALSE(first.vbr_table);
}

TEST(FirstFrame, LameHeaderWithSeekTable) {
    std::vector<uint8_t> bytes = first_frame(kLayer3Stereo, "Lame", {1 | 2 | 4, 500, 123456});
    for (uint32_t i = 0; i < 100; ++i) bytes[36 + 16 + i] = uint8_t(i * 2);
    FirstFrame first;
    ASSERT_TRUE(examine_first_frame(bytes, 100'000, first));
    EXPECT_EQ(first.duration_ms, uint32_t(1152.0 * 1000.0 * 500 / 44100));
    ASSERT_TRUE(first.vbr_table);
    EXPECT_EQ((*first.vbr_table)[0], 0);
    EXPECT_EQ((*first.vbr_table)[99], 198);
}

// The header frame itself (417 bytes at 128 kbit/s and 44.1 kHz) is not played.
TEST(FirstFrame, XingWithoutFrameCountKeepsTheBitRateDuration) {
    FirstFrame first;
    ASSERT_TRUE(examine_first_frame(first_frame(kLayer3Stereo, "Xing", {2, 999}), 160'000, first));
    EXPECT_FALSE(first.vbr_header_found);
    EXPECT_EQ(first.info.bitrate, 128);
    EXPECT_EQ(first.header_frame_bytes, 417u);
    EXPECT_EQ(first.duration_ms, (160'000u - 417u) / 16u);
}

TEST(FirstFrame, AudioFrameIsNoHeaderFrame) {
    FirstFrame first;
    ASSERT_TRUE(examine_first_frame(first_frame(kLayer3Stereo, nullptr, {}), 160'000, first));
    EXPECT_EQ(first.header_frame_bytes, 0u);
    EXPECT_EQ(first.duration_ms, 160'000u / 16u);
}

TEST(FirstFrame, VbriFrameCountSitsFourteenBytesIn) {
    FirstFrame first;
    // MPEG-2 single channel: X = 4 + 9. Version, delay, quality and byte count (10
    // bytes) come before the frame count, 2000 = 0x7D0.
    const HeaderFields mpeg2{.version = kMpeg2,
                             .layer_code = kLayer3Code,
                             .bitrate_index = 8,
                             .sampling_frequency = 0,
                             .mode = kModeSingleChannel};
    ASSERT_TRUE(examine_first_frame(first_frame(mpeg2, "VBRI", {0x00010000, 0x00500001, 0x23450000, 0x07D00000}),
                                    500'000, first));
    EXPECT_TRUE(first.vbr_header_found);
    EXPECT_EQ(first.duration_ms, uint32_t(576.0 * 1000.0 * 2000 / 22050));
    EXPECT_EQ(first.info.level, 2);

    // Found only right after the side information (36 bytes into an MPEG-1 stereo frame).
    FirstFrame elsewhere;
    ASSERT_TRUE(examine_first_frame(first_frame(kLayer3Stereo, "VBRI", {0, 0, 2000}, 4), 500'000, elsewhere));
    EXPECT_FALSE(elsewhere.vbr_header_found);
}

TEST(FirstFrame, FailsWithoutAValidHeaderOrWhenFieldsDoNotFit) {
    FirstFrame first;
    std::vector<uint8_t> bytes = first_frame(kLayer3Stereo, nullptr, {});
    bytes[2] |= 0xF0; // bit-rate index 15
    EXPECT_FALSE(examine_first_frame(bytes, 1000, first));
    std::vector<uint8_t> garbage(kScanBytes, 0x42);
    EXPECT_FALSE(examine_first_frame(garbage, 1000, first));
    const std::vector<uint8_t> xing = first_frame(kLayer3Stereo, "Xing", {1 | 4, 10});
    EXPECT_FALSE(examine_first_frame(std::span(xing).first(120), 1000, first)); // seek table cut off
    EXPECT_TRUE(examine_first_frame(xing, 1000, first));
    EXPECT_FALSE(examine_first_frame(std::span(xing).first(36 + 17), 1000, first));
}

struct FractionCase {
    bool table;
    uint32_t tag_size;
    uint32_t audio_length;
    float time;
    double bytes;
};

void PrintTo(const FractionCase &c, std::ostream *out) {
    *out << (c.table ? "table" : "no table") << ", tag " << c.tag_size << ", audio " << c.audio_length << ", time "
         << c.time;
}

class TimeToByteFraction : public testing::TestWithParam<FractionCase> {};

// Table entry i = 2i + 10 (i < 99); so x = 0.505 lies halfway between 110 and 112.
TEST_P(TimeToByteFraction, Maps) {
    const FractionCase &c = GetParam();
    MpegDecoder decoder;
    if (c.table) {
        decoder.vbr_table = std::make_unique<VbrTable>();
        for (size_t i = 0; i < 100; ++i) (*decoder.vbr_table)[i] = uint8_t(2 * i + 10);
    }
    decoder.tag_size = c.tag_size;
    decoder.audio_length = c.audio_length;
    EXPECT_NEAR(time_to_byte_fraction(decoder, c.time), c.bytes, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeToByteFraction,
    testing::Values(FractionCase{false, 0, 0, 0.37f, 0.37}, FractionCase{false, 0, 5000, 0.37f, 0.37},
                    FractionCase{true, 0, 5000, 0.0f, 10.0 / 256}, FractionCase{true, 0, 5000, 1.0f, 1.0},
                    FractionCase{true, 0, 5000, 0.505f, 111.0 / 256},
                    FractionCase{true, 0, 5000, 0.995f, (208.0 + 0.5 * 48.0) / 256},
                    FractionCase{false, 100, 900, 0.5f, 0.55}, FractionCase{false, 100, 0, 0.5f, 0.5},
                    FractionCase{true, 1000, 3000, 1.0f, 1.0},
                    FractionCase{true, 1000, 3000, 0.0f, (10.0 / 256 * 3000 + 1000) / 4000}));

TEST(ByteToFraction, CountsFromTheEndOfTheTag) {
    MpegDecoder decoder;
    decoder.tag_size = 100;
    decoder.audio_length = 900;
    EXPECT_EQ(byte_to_fraction(decoder, 50), 0.0f);
    EXPECT_EQ(byte_to_fraction(decoder, 100), 0.0f);
    EXPECT_FLOAT_EQ(byte_to_fraction(decoder, 550), 0.5f);
    decoder.audio_length = 0;
    EXPECT_EQ(byte_to_fraction(decoder, 550), 0.0f);
}

// Through the engine: the scan runs at input_start for a seekable input.
TEST(Scan, TagLargerThanTheInput) {
    mpeg_test::Harness h;
    h.input = mpeg_test::id3v2_tag(1010);
    h.input.resize(400);
    ASSERT_EQ(h.start(), STATUS_OK);
    // Scan once more from the start, to see its result (the engine ignores it).
    const CodecModule &codec = *h.engine->codec->descriptor;
    void *instance = h.engine->codec->instance;
    ASSERT_EQ(input_seek(h.engine, 0), STATUS_OK);
    codec.start(instance, "unknown", "stream.mp3");
    EXPECT_EQ(codec.scan(instance, &h.engine->stream->info), STATUS_END_OF_INPUT);
    for (uint32_t position : {0u, 200u, 400u}) EXPECT_EQ(codec.byte_to_fraction(instance, position), 0.0f);
}

// The scan leaves the input at its start: the frame reader passes over the tag itself,
// as it does for an input that cannot seek.
TEST(Scan, PublishesTheFirstFrameAndDecodingPassesOverTheTag) {
    mpeg_test::Harness h;
    h.input = mpeg_test::id3v2_tag(267);
    mpeg_test::append_bytes(h.input, mpeg_test::random_layer1_stream(5, {.mode = kModeSingleChannel}));
    ASSERT_EQ(h.start(), STATUS_OK);
    EXPECT_EQ(h.info().changes, INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED);
    EXPECT_EQ(h.info().channels, 1u);
    EXPECT_EQ(h.info().bit_rate, 448u);
    EXPECT_EQ(h.info().duration_ms, 5u * 448u / 56u);
    int32_t mode = -1;
    EXPECT_EQ(property_get_integer(h.info().properties, "mpeg/mode", &mode), STATUS_OK);
    EXPECT_EQ(mode, kModeSingleChannel);
    EXPECT_EQ(h.engine->input->position, 0u);
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    EXPECT_EQ(h.blocks.size(), 5u);
}

// A stream shorter than the scan buffer cannot be scanned, but it still plays.
TEST(Scan, ShortStreamStillDecodes) {
    mpeg_test::Harness h;
    for (int i = 0; i < 3; ++i) mpeg_test::append_bytes(h.input, mpeg_test::frame_bytes({}));
    ASSERT_LT(h.input.size(), kScanBytes);
    ASSERT_EQ(h.start(), STATUS_OK);
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    EXPECT_EQ(h.blocks.size(), 3u);
}

// A Layer I frame whose allocations are all zero carries a "Xing" header after its
// first 32 bytes: the scan takes duration and bit rate from it, and decoding then
// leaves them and the published properties alone, even when the mode changes. The
// header frame itself is not played and its bytes are not audio.
TEST(Scan, VbrHeaderFreezesThePublishedValues) {
    const HeaderFields stereo{.bitrate_index = 14, .sampling_frequency = 1};
    std::vector<uint8_t> body(32, 0);
    const uint8_t tag[] = {'X', 'i', 'n', 'g', 0, 0, 0, 1, 0, 0, 0x03, 0xE8}; // 1000 frames
    body.insert(body.end(), tag, tag + sizeof tag);
    body.resize(200, 0);
    mpeg_test::Harness h;
    h.input = mpeg_test::frame_bytes(stereo, body);
    mpeg_test::append_bytes(h.input, mpeg_test::random_layer1_stream(3, {.mode = kModeSingleChannel}));
    ASSERT_EQ(h.start(), STATUS_OK);
    const uint32_t duration = uint32_t(384.0 * 1000 * 1000 / 48000); // 1000 Layer I frames
    EXPECT_EQ(h.info().duration_ms, duration);
    const uint32_t audio = uint32_t(h.input.size() - mpeg_test::frame_bytes(stereo, body).size());
    EXPECT_EQ(h.info().bit_rate, (audio / duration) << 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(decode_step(h.engine), STATUS_OK);
        EXPECT_EQ(h.info().changes, 0u);
        EXPECT_EQ(h.info().duration_ms, duration);
        EXPECT_EQ(h.info().channels, 2u);
    }
    EXPECT_EQ(decode_step(h.engine), STATUS_END_OF_INPUT);
    int32_t mode = -1;
    EXPECT_EQ(property_get_integer(h.info().properties, "mpeg/mode", &mode), STATUS_OK);
    EXPECT_EQ(mode, kModeStereo);
    EXPECT_EQ(h.blocks.size(), 3u);
    EXPECT_EQ(h.blocks.back().channels, 1u); // the PCM follows the stream all the same
}

} // namespace
