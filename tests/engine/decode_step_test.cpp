/*
 * Runs single decoding steps against fake modules and checks what passes from the codec to the
 * output and what the engine records about it. A test scripts blocks and replies in the fixture's
 * recorder, starts the output, the input or both, and calls decode_step or decode_block. It then
 * compares the recorder's logs with engine->pcm and engine->stream. Replies can be changed between
 * steps to steer the next one. A test that needs a different module registers it before starting
 * that side.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine_fixture.h"

namespace {

class DecodeStepTest : public EngineTest {
protected:
    // The base SetUp has to come first, as it creates the engine that register_fakes uses.
    void SetUp() override {
        EngineTest::SetUp();
        register_fakes();
    }

    void start_both() {
        start_output();
        start_input();
    }
};

TEST_F(DecodeStepTest, FormatChangesAreSentAsControlMasks) {
    // Each block starts with channels, sample rate and frames. Neighbouring blocks differ in one
    // of the first two at most, so each mask below can be put down to a single change.
    recorder.blocks = {{2, 44100, 16}, {2, 44100, 16}, {1, 44100, 16}, {1, 22050, 16}, {2, 22050, 16}};
    start_both();

    std::vector<uint32_t> masks;
    for (int i = 0; i < 5; ++i) {
        recorder.controls.clear();
        ASSERT_EQ(decode_step(engine), STATUS_OK) << i;
        // Clearing the log before each step makes entry 0 this step's control. No control at all
        // counts as mask 0.
        masks.push_back(recorder.controls.empty() ? 0 : recorder.controls[0].mask);
        EXPECT_EQ(engine->pcm->flags, masks.back());
    }
    // The first block announces everything. The repeat sends nothing, going from 2 channels to 1
    // gives 0x6, the new rate alone gives 0x4, and going back to 2 channels gives 0x6 again.
    EXPECT_EQ(masks, (std::vector<uint32_t>{0x7, 0x0, 0x6, 0x4, 0x6}));
    EXPECT_EQ(decode_step(engine), STATUS_END_OF_INPUT);
}

TEST_F(DecodeStepTest, FirstBlockSendsItsFormatThenIsWritten) {
    recorder.blocks = {{2, 48000, 10}};
    start_both();
    recorder.calls.clear();
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    EXPECT_EQ(recorder.calls_joined(), "codec.decode output.control output.write");
    ASSERT_EQ(recorder.controls.size(), 1u);
    const OutputControl &format = recorder.controls[0].control;
    EXPECT_EQ(format.bytes_per_sample, 2u);
    EXPECT_EQ(format.sample_rate, 48000u);
    EXPECT_EQ(format.channels, 2u);
    ASSERT_EQ(recorder.writes.size(), 1u);
    EXPECT_EQ(recorder.writes[0].bytes, 10u * 2 * 2);
    EXPECT_EQ(recorder.writes[0].channels, 2u);
    EXPECT_EQ(recorder.writes[0].sample_rate, 48000u);
    // Decoded straight into the output's own buffer, of at least the codec's block size.
    EXPECT_EQ(recorder.writes[0].data, recorder.output_buffer.data());
    // The request is for the codec's full block size, although this block fills only 10 * 2 * 2 =
    // 40 bytes.
    EXPECT_EQ(recorder.buffer_requests, std::vector<uint32_t>{4608});
}

TEST_F(DecodeStepTest, NoOutputModuleFromControlEndsTheStepWithoutWriting) {
    recorder.blocks = {{2, 44100, 16}, {2, 44100, 16}};
    recorder.control_status = STATUS_NO_OUTPUT_MODULE;
    start_both();
    EXPECT_EQ(decode_step(engine), STATUS_NO_OUTPUT_MODULE);
    EXPECT_TRUE(recorder.writes.empty());

    recorder.control_status = STATUS_FAILED; // other answers are ignored
    // The second block has the same format as the first and would send no control. A rate that
    // cannot match forces one, so that the failing answer is really given.
    engine->pcm->sample_rate = 1;
    EXPECT_EQ(decode_step(engine), STATUS_OK);
    EXPECT_EQ(recorder.writes.size(), 1u);
}

TEST_F(DecodeStepTest, DecodeEscapeLeavesFlagsProgressAndElapsedUntouched) {
    // The fifth field makes the second block break off in the middle of decoding. It carries a new
    // format, so a leak of that format into the engine would be noticed.
    recorder.blocks = {{2, 44100, 16}, {1, 8000, 16, 0, true}, {1, 8000, 16}};
    recorder.byte_fraction = 0.5f;
    recorder.duration_ms = 60000;
    start_both();
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    const float progress = engine->stream->progress;
    const ElapsedTime elapsed = engine->stream->elapsed;
    // Half of 60000 ms is 30 s. The fraction is raised to 0.9 next, so an update during the failed
    // step would show as 54 s.
    EXPECT_EQ(elapsed.seconds, 30);
    recorder.byte_fraction = 0.9f;
    recorder.writes.clear();
    recorder.controls.clear();

    EXPECT_EQ(decode_step(engine), STATUS_DECODE_ERROR);
    EXPECT_EQ(engine->pcm->flags, 0x7u);
    EXPECT_EQ(engine->stream->progress, progress);
    EXPECT_EQ(engine->stream->elapsed.seconds, elapsed.seconds);
    EXPECT_TRUE(recorder.writes.empty());
    EXPECT_TRUE(recorder.controls.empty());
    // What the decoder wrote before the error stays.
    EXPECT_EQ(reinterpret_cast<const int16_t *>(recorder.output_buffer.data())[0], 7);

    // The next step decodes normally.
    EXPECT_EQ(decode_step(engine), STATUS_OK);
    // The mask is taken against the last good block, 2 channels at 44100. Had the failed block's
    // format been kept, this identical one would give 0.
    EXPECT_EQ(engine->pcm->flags, 0x6u);
}

TEST_F(DecodeStepTest, BlocksGoToTheDefaultBufferWithoutGetBuffer) {
    // Registered after the default fake, this copy is the one the output then opens with.
    // Otherwise buffer_requests would not stay empty.
    OutputModule file = fakes::output_module();
    file.get_buffer = nullptr;
    register_output_module(engine, &file);
    recorder.blocks = {{2, 44100, 16}, {2, 44100, 16}};
    start_both();
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    ASSERT_EQ(recorder.decoded_into.size(), 2u);
    EXPECT_NE(recorder.decoded_into[0], nullptr);
    // The same buffer serves every step, so a block's data lasts only until the next decode.
    EXPECT_EQ(recorder.decoded_into[0], recorder.decoded_into[1]);
    EXPECT_NE(recorder.decoded_into[0], recorder.output_buffer.data());
    EXPECT_EQ(recorder.writes[0].data, recorder.decoded_into[0]);
    EXPECT_TRUE(recorder.buffer_requests.empty());
}

TEST_F(DecodeStepTest, CodecStatusIsReturnedAsItIs) {
    recorder.blocks = {{2, 44100, 16, 0, false, STATUS_BAD_STREAM}};
    start_both();
    EXPECT_EQ(decode_step(engine), STATUS_BAD_STREAM);
    EXPECT_TRUE(recorder.writes.empty());
    // The failing block counts as consumed, so the script is now at its end.
    EXPECT_EQ(decode_step(engine), STATUS_END_OF_INPUT);
}

TEST_F(DecodeStepTest, DelayIsAskedOnlyOfOutputsThatHaveIt) {
    recorder.blocks = {{2, 44100, 16}, {2, 44100, 16}, {2, 44100, 16}};
    start_output();
    start_input();
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    EXPECT_EQ(recorder.calls_joined().find("output.delay"), std::string::npos);

    output_stop(engine);
    // The capability is changed while the output is stopped, so the restart lets the engine see
    // it.
    recorder.output_capabilities = OUTPUT_HAS_DELAY;
    recorder.output_delay = 1234;
    ASSERT_EQ(output_start(engine), STATUS_OK);
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    EXPECT_EQ(engine->pcm->output_delay, 1234u);
    recorder.delay_status = STATUS_FAILED;
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    // A failed query gives 0, not the 1234 left from the step before.
    EXPECT_EQ(engine->pcm->output_delay, 0u);
}

TEST_F(DecodeStepTest, ProgressComesFromTheCodecAndIsCappedAtOne) {
    recorder.blocks = {{2, 44100, 16}, {2, 44100, 16}};
    // 3725500 ms is 1 h, 2 min, 5 s and 50 hundredths. A fraction of 1.75 without the cap would
    // come to more than 1 h 48 min.
    recorder.duration_ms = 3725500;
    recorder.byte_fraction = 1.75f;
    start_both();
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    EXPECT_EQ(engine->stream->progress, 1.0f);
    EXPECT_EQ(engine->stream->elapsed.hours, 1u);
    EXPECT_EQ(engine->stream->elapsed.minutes, 2u);
    EXPECT_EQ(engine->stream->elapsed.seconds, 5);
    EXPECT_EQ(engine->stream->elapsed.hundredths, 50u);
}

TEST_F(DecodeStepTest, WithoutCodecFractionProgressFollowsTheInputPosition) {
    CodecModule codec = fakes::codec_module();
    codec.byte_to_fraction = nullptr;
    register_codec_module(engine, &codec);
    // The fourth field is how far a block advances the input: 250 bytes move progress by a
    // quarter.
    recorder.blocks = {{2, 44100, 16, 250}, {2, 44100, 16, 250}};
    recorder.bit_rate = 16; // 2000 bytes per second
    start_both();
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    EXPECT_FLOAT_EQ(engine->stream->progress, 0.25f);
    EXPECT_EQ(engine->stream->elapsed.seconds, 0);
    // 250 bytes / 2000 bytes per second = 0.125 s, cut down to 12 hundredths.
    EXPECT_EQ(engine->stream->elapsed.hundredths, 12u);

    recorder.duration_ms = 8000; // a known duration wins over the bit rate
    ASSERT_EQ(decode_step(engine), STATUS_OK);
    EXPECT_FLOAT_EQ(engine->stream->progress, 0.5f);
    // 0.5 * 8000 ms = 4 s. By the bit rate, 500 bytes would be only 0.25 s.
    EXPECT_EQ(engine->stream->elapsed.seconds, 4);
}

TEST_F(DecodeStepTest, DecodeBlockNeedsAStartedInput) {
    start_output();
    EXPECT_EQ(decode_step(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: input not open");
    EXPECT_EQ(decode_block(nullptr, nullptr), STATUS_BAD_PARAMETER);
    EXPECT_EQ(decode_step(nullptr), STATUS_BAD_PARAMETER);
}

TEST_F(DecodeStepTest, DecodeBlockSetsTwoBytesPerSampleAndClearsChanges) {
    recorder.blocks = {{1, 8000, 4}};
    start_both();
    // Both values are planted so that the checks below prove decode_block overwrote them.
    engine->stream->info.changes = INFO_TYPE_CHANGED;
    engine->pcm->bytes_per_sample = 9;
    std::array<int16_t, 8> buffer{};
    ASSERT_EQ(decode_block(engine, buffer.data()), STATUS_OK);
    EXPECT_EQ(engine->pcm->data, buffer.data());
    EXPECT_EQ(engine->pcm->bytes_per_sample, 2u);
    EXPECT_EQ(engine->stream->info.changes, 0u);
    EXPECT_EQ(engine->pcm->flags, 0x1u | 0x2u | 0x4u);
    EXPECT_EQ(buffer[3], 4);
}

TEST_F(DecodeStepTest, SettingsReachTheCodecWhenSelectedAndOnEveryChange) {
    // No codec is selected yet, so the values are only stored. Starting the input then delivers
    // all three in one push with mask 0x7.
    EXPECT_EQ(set_mono_mode(engine, 3), STATUS_OK);
    EXPECT_EQ(set_rate_reduction(engine, 1), STATUS_OK);
    std::array<int8_t, EQUALIZER_BYTES> gains{};
    gains[0] = -5;
    gains[63] = 9;
    EXPECT_EQ(set_equalizer(engine, gains.data()), STATUS_OK);
    gains[0] = 0; // the engine keeps its own copy

    start_input();
    ASSERT_EQ(recorder.settings_pushed.size(), 1u);
    EXPECT_EQ(recorder.settings_masks[0], 0x7u);
    const CodecSettings &pushed = recorder.settings_pushed[0];
    EXPECT_EQ(pushed.mono_mode, 3);
    EXPECT_EQ(pushed.rate_reduction, 1);
    ASSERT_NE(pushed.equalizer, nullptr);
    EXPECT_EQ(pushed.equalizer[0], -5);
    EXPECT_EQ(pushed.equalizer[63], 9);

    EXPECT_EQ(set_mono_mode(engine, 1), STATUS_OK);
    EXPECT_EQ(set_rate_reduction(engine, 2), STATUS_OK);
    EXPECT_EQ(set_equalizer(engine, nullptr), STATUS_OK);
    // After the first push each setter sends only its own bit: 0x1 for mono, 0x2 for rate
    // reduction and 0x4 for the equalizer.
    EXPECT_EQ(recorder.settings_masks, (std::vector<uint32_t>{0x7, 0x1, 0x2, 0x4}));
    EXPECT_EQ(recorder.settings_pushed.back().equalizer, nullptr);

    recorder.calls.clear();
    EXPECT_EQ(get_mono_mode(engine), 1);
    EXPECT_EQ(get_rate_reduction(engine), 2);
    EXPECT_EQ(recorder.calls_joined(), "codec.get_settings codec.get_settings");
    std::array<int8_t, EQUALIZER_BYTES> back{};
    // Filled with ones so that the zeros expected for a removed equalizer must really have been
    // written.
    back.fill(1);
    EXPECT_EQ(get_equalizer(engine, back.data()), STATUS_OK);
    EXPECT_EQ(back, (std::array<int8_t, EQUALIZER_BYTES>{}));
    EXPECT_EQ(get_equalizer(engine, nullptr), STATUS_BAD_PARAMETER);
    EXPECT_EQ(get_mono_mode(nullptr), STATUS_BAD_PARAMETER);
    EXPECT_EQ(set_mono_mode(nullptr, 0), STATUS_BAD_PARAMETER);
}

TEST_F(DecodeStepTest, OversizedBlocksAreNotDecodedIntoTheDefaultBuffer) {
    CodecModule big = fakes::codec_module();
    // The lambda captures nothing, which is what lets it convert to the plain function pointer of
    // the slot.
    big.query = [](ModuleInfo *info, uint32_t) -> int32_t {
        info->block_size = 16384;
        return STATUS_OK;
    };
    register_codec_module(engine, &big);
    recorder.blocks = {{2, 44100, 16}};
    start_input();
    // A null buffer asks for the engine's default one. The declared block size is refused before
    // the codec runs, even though the scripted block is only 64 bytes.
    EXPECT_EQ(decode_block(engine, nullptr), STATUS_BAD_PARAMETER);
    EXPECT_EQ(recorder.calls_joined().find("codec.decode"), std::string::npos);
    // With its own buffer the caller answers for the size, so the same block goes through. The
    // refusal did not consume it.
    EXPECT_EQ(decode_block(engine, recorder.output_buffer.data()), STATUS_OK);
}

} // namespace
