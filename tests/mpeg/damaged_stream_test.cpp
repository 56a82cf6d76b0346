/*
 * Feeds the decoder streams that are random, altered or cut short and requires it to reach the end
 * of input in an orderly way. Each test builds its bytes in memory and hands them to
 * decode_to_end, which decodes them through a Harness. The PCM content is not judged, only the
 * statuses and the block sizes. The generators have fixed seeds, so a failing round can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine_harness.h"
#include "layer1_streams.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::HeaderFields;

// Runs a stream to its end; decoder errors are allowed, anything else is not, and every
// block must fit the output buffer the codec was promised.
void decode_to_end(const std::vector<uint8_t> &stream, int32_t mono = 0, int32_t reduction = 0) {
    mpeg_test::Harness h;
    h.input = stream;
    h.set_mono(mono);
    h.set_reduction(reduction);
    // Starting has to succeed even for damaged or empty input; trouble in the data may only
    // surface while decoding.
    ASSERT_EQ(h.start(), STATUS_OK);
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    // Two bytes per sample; 4608 is the block size the codec reports when queried, 1152 * 2 * 2.
    for (const auto &block : h.blocks) EXPECT_LE(block.frames * block.channels * 2, 4608u);
}

// Random headers of every layer, version and mode, each followed by random bytes of
// its frame's length: the layer decoders see frames full of nonsense.
std::vector<uint8_t> random_frames(std::mt19937 &random, int count) {
    std::uniform_int_distribution<int> layer(1, 3), version(0, 2), mode(0, 3), extension(0, 3), rate(1, 14),
        frequency(0, 2), bit(0, 1), byte(0, 255);
    std::vector<uint8_t> stream;
    while (count > 0) {
        HeaderFields f{.version = version(random),
                       .layer_code = layer(random),
                       .protection_bit = bit(random),
                       .bitrate_index = rate(random),
                       .sampling_frequency = frequency(random),
                       .padding_bit = 0,
                       .mode = mode(random),
                       .mode_extension = extension(random)};
        // Some drawn combinations don't form a valid header. They are skipped without lowering
        // count, so the stream holds exactly count frames.
        if (!header_valid(parse_header(mpeg_test::header_word(f)))) continue;
        // Ample for a long frame: MPEG 1 Layer II at 384 kbit/s and 32 kHz takes 144 * 384000 /
        // 32000 = 1728 bytes.
        std::vector<uint8_t> body(2048);
        for (uint8_t &b : body) b = uint8_t(byte(random));
        mpeg_test::append_bytes(stream, mpeg_test::frame_bytes(f, body));
        --count;
    }
    return stream;
}

TEST(DamagedStreams, FramesOfRandomContentNeverBreakTheDecoder) {
    std::mt19937 random(21);
    for (int round = 0; round < 6; ++round) {
        const std::vector<uint8_t> stream = random_frames(random, 60);
        // The two remainders run at different periods, so the six rounds give six different pairs
        // of mono mode and reduction.
        decode_to_end(stream, round % 4, round % 3);
    }
}

TEST(DamagedStreams, FlippedBytesInAValidStream) {
    std::mt19937 random(5);
    const std::vector<uint8_t> clean = mpeg_test::random_layer1_stream(30, {.sampling_frequency = 1});
    std::uniform_int_distribution<size_t> where(0, clean.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 8; ++round) {
        // Each round starts from the clean bytes again, so damage doesn't pile up. Any position
        // may be hit, frame headers included.
        std::vector<uint8_t> damaged = clean;
        for (int i = 0; i < 40; ++i) damaged[where(random)] = uint8_t(byte(random));
        decode_to_end(damaged, round % 4);
    }
}

TEST(DamagedStreams, TruncatedAnywhere) {
    const std::vector<uint8_t> clean = mpeg_test::random_layer1_stream(4, {.sampling_frequency = 1});
    // The frames are 448 bytes long, no multiple of 37, so the cuts wander through headers and
    // bodies. Length 0 tests an empty stream.
    for (size_t length = 0; length < clean.size(); length += 37)
        decode_to_end(std::vector<uint8_t>(clean.begin(), clean.begin() + std::ptrdiff_t(length)));
}

} // namespace
