#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "codecs/mpeg/frame_reader.h"
#include "sotto/engine.h"
#include "stream_builder.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::HeaderFields;

// Bytes served through the engine's input_read service, with scripted failures.
struct ByteSource {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    int reads = 0;
    std::set<int> failing_reads; // 1-based read numbers that fail with STATUS_INTERNAL
};

int32_t read_source(Engine *engine, void *buffer, uint32_t count) {
    auto &source = *static_cast<ByteSource *>(engine->user_data);
    if (source.failing_reads.count(++source.reads) != 0) return STATUS_INTERNAL;
    if (source.bytes.size() - source.position < count) {
        source.position = source.bytes.size();
        return STATUS_END_OF_INPUT;
    }
    std::copy_n(source.bytes.begin() + std::ptrdiff_t(source.position), count, static_cast<uint8_t *>(buffer));
    source.position += count;
    return STATUS_OK;
}

class FrameReader : public testing::Test {
  protected:
    FrameReader() {
        engine.user_data = &source;
        engine.services.input_read = read_source;
        stream_init(stream, &engine);
    }
    void append(const std::vector<uint8_t> &bytes) { source.bytes.insert(source.bytes.end(), bytes.begin(), bytes.end()); }
    // A 32-byte Layer I frame whose body bytes all hold `mark`.
    void append_frame(uint8_t mark, HeaderFields fields = {}) {
        append(mpeg_test::frame_bytes(fields, std::vector<uint8_t>(2048, mark)));
    }
    // The mark of the frame read, or -1 with the status in `status`.
    int next(int32_t *status = nullptr) {
        const int32_t result = read_frame(stream, header);
        if (status != nullptr) *status = result;
        if (result != STATUS_OK) return -1;
        return int(get_bits(stream, 8));
    }

    ByteSource source;
    Engine engine{};
    BitStream stream;
    FrameHeader header;
};

TEST_F(FrameReader, SkipsGarbageBeforeTheFirstFrame) {
    append(std::vector<uint8_t>(57, 0));
    append_frame(1);
    append_frame(2);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(stream.in_sync, 1u);
    EXPECT_EQ(stream.lookahead_valid, 1u);
    EXPECT_EQ(header.bitrate_index, 1);
    EXPECT_EQ(next(), 2);
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
}

TEST_F(FrameReader, FreeFormatHeaderIsSkippedWithItsFourBytes) {
    append(mpeg_test::frame_bytes({.bitrate_index = 1}, std::vector<uint8_t>(28, 0x11)));
    const std::vector<uint8_t> free_format = {0xFF, 0xFF, 0x04, 0x00};
    source.bytes.insert(source.bytes.begin(), free_format.begin(), free_format.end());
    append_frame(2);
    EXPECT_EQ(next(), 0x11);
    EXPECT_EQ(next(), 2);
}

TEST_F(FrameReader, RejectsInvalidHeadersWhileSearching) {
    // A header with padding at 48 kHz is invalid: its four bytes are dropped and the
    // search goes on through what follows.
    append(mpeg_test::frame_bytes({.sampling_frequency = 1, .padding_bit = 1}));
    append_frame(1);
    append_frame(2);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
}

TEST_F(FrameReader, FalseSyncIsDiscardedAndTheSearchResumesAfterTheFourBytes) {
    append_frame(0x33);
    // The four bytes after the false frame: a zero and the first three bytes of a real
    // header. They are not a header, so they are consumed, and that frame is lost.
    const std::vector<uint8_t> lost = mpeg_test::frame_bytes({}, std::vector<uint8_t>(28, 4));
    append({0x00});
    append(lost);
    append_frame(5);
    append_frame(6);
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), 6);
}

TEST_F(FrameReader, InputEndingInsideABody) {
    append_frame(1);
    append_frame(2);
    const std::vector<uint8_t> third = mpeg_test::frame_bytes({}, std::vector<uint8_t>(28, 3));
    append(std::vector<uint8_t>(third.begin(), third.begin() + 20));
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
}

TEST_F(FrameReader, InputEndingRightAfterASearchedFrame) {
    append({0x12, 0x34});
    append_frame(7);
    EXPECT_EQ(next(), 7);
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
}

TEST_F(FrameReader, ReadErrorsResumeWhereTheyStopped) {
    append_frame(1);
    append_frame(2);
    append_frame(3);
    // Reads: 1 header, 2 body (fails), 3 body, 4 look-ahead (fails), 5 look-ahead.
    source.failing_reads = {2, 4};
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_INTERNAL);
    EXPECT_EQ(stream.read_state, kNeedBody);
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_INTERNAL);
    EXPECT_EQ(stream.read_state, kNeedLookahead);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(next(), 3);
}

TEST_F(FrameReader, FramesInSyncNeedNoLookAheadUntilGarbageBreaksIt) {
    append_frame(1);
    append_frame(2);
    append_frame(3);
    append(std::vector<uint8_t>(10, 0x55));
    append_frame(4);
    append_frame(5);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(stream.lookahead_valid, 0u);
    EXPECT_EQ(next(), 3);
    EXPECT_EQ(next(), 4);
    EXPECT_EQ(stream.lookahead_valid, 1u);
    EXPECT_EQ(next(), 5);
}

TEST_F(FrameReader, SkipsTheCrcWord) {
    std::vector<uint8_t> body(28, 9);
    body[0] = body[1] = 0xEE;
    append(mpeg_test::frame_bytes({.protection_bit = 0}, body));
    append_frame(2);
    EXPECT_EQ(next(), 9);
    EXPECT_EQ(bit_position(stream), 24u);
}

TEST_F(FrameReader, ResetDropsTheLookAheadAndAPartialFrame) {
    append_frame(1);
    append_frame(2);
    append_frame(3);
    EXPECT_EQ(next(), 1);
    ASSERT_EQ(stream.lookahead_valid, 1u);
    stream_reset(stream);
    EXPECT_EQ(stream.lookahead_valid, 0u);
    EXPECT_EQ(stream.read_state, kNeedHeader);
    EXPECT_EQ(next(), 3); // frame 2's header was taken as the look-ahead
}

// MPEG-1 Layer III at 128 kbit/s, 44.1 kHz: 417-byte frames with 32 bytes of side
// information and 381 of main data, which the ring takes one after another.
TEST_F(FrameReader, LayerThreeMainDataFillsTheReservoirRing) {
    const HeaderFields fields{.layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0};
    constexpr int kFrames = 13;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<uint8_t> body(32, uint8_t(f));
        body.resize(413, uint8_t(100 + f));
        append(mpeg_test::frame_bytes(fields, body));
    }
    uint32_t expected_start = 0;
    for (int f = 0; f < kFrames; ++f) {
        ASSERT_EQ(next(), f) << "frame " << f;
        EXPECT_EQ(stream.reservoir_frame_start, expected_start);
        for (uint32_t i = 0; i < 381; ++i)
            ASSERT_EQ(stream.reservoir[(expected_start + i) % kReservoirBytes], 100 + f) << "frame " << f << " byte " << i;
        expected_start = (expected_start + 381) % kReservoirBytes;
        EXPECT_EQ(stream.reservoir_write, expected_start);
        EXPECT_LT(stream.reservoir_write, kReservoirBytes);
    }
}

TEST_F(FrameReader, LayerThreeMainDataResumesAcrossTheWrap) {
    const HeaderFields fields{.layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0};
    for (int f = 0; f < 12; ++f) {
        std::vector<uint8_t> body(32, uint8_t(f));
        body.resize(413, uint8_t(100 + f));
        append(mpeg_test::frame_bytes(fields, body));
    }
    for (int f = 0; f < 10; ++f) ASSERT_EQ(next(), f);
    // Frame 10 wraps: header, side information, the part up to the ring's end, then the
    // rest at its start (which fails once).
    source.failing_reads = {source.reads + 4};
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_INTERNAL);
    EXPECT_EQ(stream.read_state, kNeedWrappedMainData);
    EXPECT_EQ(next(), 10);
    EXPECT_EQ(stream.reservoir_frame_start, 3810u);
    EXPECT_EQ(stream.reservoir_write, 3810u + 381u - kReservoirBytes);
    EXPECT_EQ(stream.reservoir[4095], 110);
    EXPECT_EQ(stream.reservoir[0], 110);
    EXPECT_EQ(next(), 11);
}

} // namespace
