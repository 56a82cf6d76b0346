// The decode step with play controls, on the fake modules: what is written, how the
// stream is moved to a range's start and between passes, and values refused at start.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "sotto/play_controls.h"

namespace {

constexpr uint32_t kRate = 1000; // a frame per millisecond

class PlayStepTest : public EngineTest {
protected:
    void register_modules(const CodecModule &codec) {
        const InputModule input = fakes::input_module64();
        const OutputModule output = fakes::output_module();
        ASSERT_EQ(register_input_module(engine, &input), 0);
        ASSERT_EQ(register_codec_module(engine, &codec), 0);
        ASSERT_EQ(register_output_module(engine, &output), 0);
    }

    // `count` blocks of 16 stereo frames; the fake codec fills each with 1, 2, 3, ...
    void queue_blocks(int count) {
        for (int i = 0; i < count; ++i) recorder.blocks.push_back({2, kRate, 16});
    }

    // Every frame written, as the first sample of each (2 x frame-in-block + 1).
    std::vector<int16_t> written_first_samples() const {
        std::vector<int16_t> samples(recorder.written_bytes.size() / 2);
        if (!samples.empty()) std::memcpy(samples.data(), recorder.written_bytes.data(), samples.size() * 2);
        std::vector<int16_t> firsts;
        for (std::size_t i = 0; i < samples.size(); i += 2) firsts.push_back(samples[i]);
        return firsts;
    }

    int32_t play_to_end() {
        int32_t status = STATUS_OK;
        for (int steps = 0; steps < 100 && status == STATUS_OK; ++steps) status = decode_step(engine);
        return status;
    }

    void set_text(const char *name, const char *text) { property_set_string(engine_properties(engine), name, text); }
    void set_integer(const char *name, int32_t value) { property_set_integer(engine_properties(engine), name, value); }

    // The first samples of frames [from, to) of the fake codec's blocks.
    static std::vector<int16_t> frames(int from, int to) {
        std::vector<int16_t> v;
        for (int f = from; f < to; ++f) v.push_back(int16_t(2 * (f % 16) + 1));
        return v;
    }
};

TEST_F(PlayStepTest, AValueOutsideItsRulesRefusesTheStream) {
    register_modules(fakes::codec_module());
    set_text(PLAY_START_PROPERTY, "1:75");
    start_output();
    ASSERT_EQ(input_open(engine, "song.mp3", -1), STATUS_OK);
    EXPECT_EQ(input_start(engine), STATUS_BAD_PARAMETER);
    EXPECT_EQ(engine->input->state, 0u);
    EXPECT_NE(recorder.calls_joined().find("codec.stop"), std::string::npos);
}

TEST_F(PlayStepTest, WithoutASeekToAFrameTheStartIsReachedByDecoding) {
    register_modules(fakes::codec_module());
    set_text(PLAY_START_PROPERTY, "0.020");
    set_text(PLAY_LENGTH_PROPERTY, "0.010");
    queue_blocks(3);
    start_output();
    start_input();
    EXPECT_EQ(play_to_end(), STATUS_END_OF_INPUT);
    EXPECT_EQ(written_first_samples(), frames(20, 30));
    EXPECT_EQ(recorder.blocks.size(), 1u); // the range ended in the second block
    EXPECT_EQ(decode_step(engine), STATUS_END_OF_INPUT);
    ASSERT_FALSE(recorder.controls.empty());
    EXPECT_EQ(recorder.controls[0].mask, CONTROL_BYTES_PER_SAMPLE | CONTROL_CHANNELS | CONTROL_FORMAT);
}

TEST_F(PlayStepTest, TheCodecsSeekToAFrameTakesTheStreamToTheStart) {
    register_modules(fakes::codec_module_seeking_frames());
    set_text(PLAY_START_PROPERTY, "0.020");
    queue_blocks(2);
    start_output();
    start_input();
    EXPECT_EQ(play_to_end(), STATUS_END_OF_INPUT);
    // The first block told the rate and was dropped; the next one is frame 20 on.
    EXPECT_EQ(recorder.sample_seeks, std::vector<uint64_t>{20});
    EXPECT_EQ(written_first_samples(), frames(0, 16));
}

TEST_F(PlayStepTest, AFailedSeekStartsTheStreamOver) {
    register_modules(fakes::codec_module_seeking_frames());
    recorder.sample_seek_status = STATUS_FAILED;
    set_text(PLAY_START_PROPERTY, "0.004");
    queue_blocks(2);
    start_output();
    start_input();
    EXPECT_EQ(play_to_end(), STATUS_END_OF_INPUT);
    EXPECT_EQ(recorder.codec_seeks64.empty() && recorder.input_seeks64.empty(), false);
    // Started over, the remaining block counts from frame 0 again: frames 4 to 15.
    EXPECT_EQ(written_first_samples(), frames(4, 16));
}

TEST_F(PlayStepTest, PassesStartTheStreamOverAndEndWhenOneGivesNothing) {
    register_modules(fakes::codec_module_seeking_frames());
    set_integer(PLAY_LOOP_PROPERTY, PLAY_LOOP_FOREVER);
    queue_blocks(1);
    start_output();
    start_input();
    EXPECT_EQ(play_to_end(), STATUS_END_OF_INPUT);
    // A range from the first frame starts over rather than seeking; the second pass
    // found nothing more and ended the endless loop.
    EXPECT_TRUE(recorder.sample_seeks.empty());
    const std::string calls = recorder.calls_joined();
    EXPECT_NE(calls.find("codec.stop"), std::string::npos);
    EXPECT_EQ(written_first_samples(), frames(0, 16));
}

TEST_F(PlayStepTest, AnUnseekableInputPlaysOnce) {
    register_modules(fakes::codec_module_seeking_frames());
    recorder.input_seekable = 0;
    set_integer(PLAY_LOOP_PROPERTY, 3);
    set_text(PLAY_START_PROPERTY, "0.008");
    queue_blocks(2);
    start_output();
    start_input();
    EXPECT_EQ(play_to_end(), STATUS_END_OF_INPUT);
    EXPECT_TRUE(recorder.sample_seeks.empty());
    std::vector<int16_t> expected = frames(8, 16);
    const std::vector<int16_t> second = frames(0, 16);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(written_first_samples(), expected);
}

} // namespace
