// Files past 4 GiB through the real file input and codecs: the size, the duration, a
// seek past 4 GiB that lands on the right bytes, and decoding to the file's end. The
// files are sparse, so they take no disk space and only the bytes around the seek
// points are read.
#include <gtest/gtest.h>

#include <cstring>

#include "sparse_file.h"
#include "sotto/sotto.h"
#include "tests/mpeg/layer1_streams.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

// The shift works on a 64-bit one, so that products such as 6 * kGiB, which is above 2^32, do not
// overflow.
constexpr uint64_t kGiB = uint64_t{1} << 30;

// An engine with the player's codecs and file input, and an output that keeps the
// bytes written to it.
class LargeFileTest : public ::testing::Test {
protected:
    LargeFileTest() {
        engine_new(&engine_);
        // Must be set before output_open: the output's new_instance hands this pointer out as its
        // instance, and write reaches pcm_ through it.
        engine_->user_data = this;
        CodecModule codec{};
        mpeg_codec_register(&codec);
        register_codec_module(engine_, &codec);
        wave_codec_register(&codec);
        register_codec_module(engine_, &codec);
        InputModule input{};
        file_input_register(&input);
        register_input_module(engine_, &input);
        const OutputModule output = capture_output();
        register_output_module(engine_, &output);
        output_open(engine_, "capture", -1);
        output_start(engine_);
    }
    ~LargeFileTest() override { engine_delete(engine_); }

    // The status that ended the stream; every block written until then is in pcm_.
    int32_t decode_to_end() {
        // A decode error does not stop the loop, so blocks after a damaged one are still
        // collected. Any other status ends it, and the callers check that it was the end of the
        // input.
        for (;;) {
            const int32_t status = decode_step(engine_);
            if (status != STATUS_OK && status != STATUS_DECODE_ERROR) return status;
        }
    }

    // pcm_ is shared by everything the fixture decodes, so it is cleared first and returned as a
    // copy that survives the next clear.
    std::vector<uint8_t> decode_whole(const std::string &path) {
        pcm_.clear();
        EXPECT_EQ(input_open(engine_, path.c_str(), -1), STATUS_OK);
        EXPECT_EQ(input_start(engine_), STATUS_OK);
        EXPECT_EQ(decode_to_end(), STATUS_END_OF_INPUT);
        input_stop(engine_);
        return pcm_;
    }

    // The lambdas capture nothing because they have to convert to plain function pointers. The
    // instance is the fixture itself, which is why delete_instance frees nothing.
    static OutputModule capture_output() {
        OutputModule m{};
        m.version = MODULE_INTERFACE_VERSION;
        m.probe = [](const char *) -> int32_t { return STATUS_OK; };
        m.new_instance = [](void **instance, const char *, ModuleEntry *, Engine *engine) -> int32_t {
            *instance = engine->user_data;
            return STATUS_OK;
        };
        m.delete_instance = [](void *) -> int32_t { return STATUS_OK; };
        m.open = [](void *) -> int32_t { return STATUS_OK; };
        m.close = [](void *) -> int32_t { return STATUS_OK; };
        m.write = [](void *instance, const void *data, uint32_t bytes, uint32_t, uint32_t, uint32_t) -> int32_t {
            auto &pcm = static_cast<LargeFileTest *>(instance)->pcm_;
            const auto *from = static_cast<const uint8_t *>(data);
            pcm.insert(pcm.end(), from, from + bytes);
            return static_cast<int32_t>(bytes);
        };
        return m;
    }

    Engine *engine_ = nullptr;
    std::vector<uint8_t> pcm_;
    TempDir dir_;
};

TEST_F(LargeFileTest, WavePast4GiB) {
    const uint64_t data_bytes = 6 * kGiB;
    const uint64_t size = 44 + data_bytes;
    // 5 GiB is a multiple of 4, the bytes of one 16-bit stereo frame, so the marker starts on a
    // frame boundary.
    const uint64_t marked = 44 + 5 * kGiB;
    const std::vector<uint8_t> marker = pattern_bytes(4096, 1);
    const std::vector<uint8_t> ending = pattern_bytes(4096, 2);
    const std::string path = dir_.file("big.wav");
    if (!make_sparse_file(path, size, {{0, open_ended_wave_header()}, {marked, marker}, {size - 4096, ending}}))
        GTEST_SKIP() << "the file system holds no sparse file of 6 GiB";

    ASSERT_EQ(input_open(engine_, path.c_str(), -1), STATUS_OK);
    ASSERT_EQ(input_start(engine_), STATUS_OK);
    EXPECT_EQ(engine_->input->size64, size);
    // The 32-bit size holds its largest value when the file is too long for it, and size64 has the
    // real length.
    EXPECT_EQ(engine_->input->size, 0xFFFFFFFFu);
    // The header gives no length, so the duration follows from the file: 6442450944 / 176400 is
    // 36521 whole seconds, or 36521000 ms. Dividing first drops the fraction of a second.
    EXPECT_EQ(engine_->stream->info.duration_ms, data_bytes / 176400 * 1000);

    ASSERT_EQ(input_seek64(engine_, marked), STATUS_OK);
    ASSERT_EQ(decode_step(engine_), STATUS_OK);
    // One step may deliver more than the marker, so only the first 4096 bytes are compared. The
    // size check keeps std::equal from reading past the end of pcm_.
    ASSERT_GE(pcm_.size(), marker.size());
    EXPECT_TRUE(std::equal(marker.begin(), marker.end(), pcm_.begin())) << "the bytes at 5 GiB";
    // The tolerance leaves room for the header and for the block just decoded.
    EXPECT_NEAR(engine_->stream->progress, 5.0 / 6.0, 1e-3);

    pcm_.clear();
    // The last 8192 bytes are 4096 from the hole, which read as zeros, and then the 4096 of
    // `ending`, the same order in which `expected` is built.
    ASSERT_EQ(input_seek64(engine_, size - 8192), STATUS_OK);
    EXPECT_EQ(decode_to_end(), STATUS_END_OF_INPUT);
    std::vector<uint8_t> expected(4096, 0);
    expected.insert(expected.end(), ending.begin(), ending.end());
    EXPECT_EQ(pcm_, expected) << "the last bytes of the file are played";
    EXPECT_EQ(engine_->input->position64, size);
}

TEST_F(LargeFileTest, MpegPast4GiB) {
    // The two streams use different seeds, so output from the head cannot pass for the tail.
    const std::vector<uint8_t> head = mpeg_test::random_layer1_stream(10, {}, 1);
    const std::vector<uint8_t> tail = mpeg_test::random_layer1_stream(12, {}, 2);
    write_file(dir_.file("tail.mp1"), tail);
    const std::vector<uint8_t> tail_pcm = decode_whole(dir_.file("tail.mp1"));
    // 12 frames of 384 samples, 2 channels and 2 bytes make 18432 bytes. Checking this first keeps
    // an empty reference from matching an empty result later.
    ASSERT_EQ(tail_pcm.size(), 12u * 384 * 2 * 2);

    const uint64_t size = 6 * kGiB;
    const std::string path = dir_.file("big.mp1");
    if (!make_sparse_file(path, size, {{0, head}, {size - tail.size(), tail}}))
        GTEST_SKIP() << "the file system holds no sparse file of 6 GiB";
    pcm_.clear();
    ASSERT_EQ(input_open(engine_, path.c_str(), -1), STATUS_OK);
    ASSERT_EQ(input_start(engine_), STATUS_OK);
    EXPECT_EQ(engine_->input->size64, size);
    // Layer I at 448 kbit/s: 56 bytes a millisecond over the whole file.
    EXPECT_EQ(engine_->stream->info.duration_ms, size / 56);

    // The seek goes to the tail's first byte. The output must then equal the tail decoded as a
    // file of its own, byte for byte, with nothing carried over from the head.
    ASSERT_EQ(input_seek64(engine_, size - tail.size()), STATUS_OK);
    EXPECT_EQ(decode_to_end(), STATUS_END_OF_INPUT);
    EXPECT_EQ(pcm_, tail_pcm) << "the frames at the end of the file are played";
    EXPECT_FLOAT_EQ(engine_->stream->progress, 1.0f);
}

} // namespace
} // namespace sotto::testing
