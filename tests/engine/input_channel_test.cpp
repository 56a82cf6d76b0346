/*
 * Drives an engine's input channel through opening, starting, reading, seeking and stopping, and
 * checks the status returned, the channel's fields and the order of module calls. input_open
 * chooses a module and makes its instance; input_start then opens that instance, finds a codec and
 * resets the stream data; input_stop returns the channel to state 0 but keeps the instance for
 * another start. The fake modules log their calls in a shared recorder, whose fields also set what
 * they answer, so a test often changes the recorder just before the call it examines. Two tests at
 * the end cover the conversion between seconds and split time fields without an engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine_fixture.h"

namespace {

class InputChannelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        register_fakes();
    }
};

// Opening the name already open is a no-op even while the input is started: same instance, same
// state, no module call. Another name tears the old input down first.
TEST_F(InputChannelTest, SameNameKeepsTheInstanceAndAnotherReplacesIt) {
    ASSERT_EQ(input_open(engine, "a.mp3", -1), STATUS_OK);
    void *first = engine->input->instance;
    ASSERT_EQ(input_start(engine), STATUS_OK);
    recorder.calls.clear();

    EXPECT_EQ(input_open(engine, "a.mp3", -1), STATUS_OK);
    EXPECT_EQ(engine->input->instance, first);
    EXPECT_EQ(engine->input->state, 1u); // reused as it is, started
    EXPECT_TRUE(recorder.calls.empty());

    EXPECT_EQ(input_open(engine, "b.mp3", -1), STATUS_OK);
    // The started input is closed and the codec stopped before the instance is deleted, and the
    // new instance comes last. The codec itself is not deleted here; whether it can stay is
    // settled at the next start.
    EXPECT_EQ(recorder.calls_joined(), "input.close codec.stop input.delete input.new(b.mp3)");
    EXPECT_EQ(engine->input->state, 0u);
    EXPECT_STREQ(engine->input->name, "b.mp3");
    EXPECT_EQ(engine->input->capabilities, 0u);
}

TEST_F(InputChannelTest, MissingNameIsTheEmptyName) {
    EXPECT_EQ(input_open(engine, nullptr, -1), STATUS_OK);
    EXPECT_STREQ(engine->input->name, "");
    EXPECT_EQ(recorder.calls_joined(), "input.new()");
}

// The last argument selects the module: -1 asks the probes by name, other values are module
// numbers. Here only number 0 exists and it refuses "a.mp3", so the two calls fail with different
// statuses, and neither stores a name or descriptor.
TEST_F(InputChannelTest, UnknownModulesLeaveTheChannelUnchanged) {
    InputModule wav = fakes::input_module();
    wav.probe = fakes::probe_wav;
    Engine *other = nullptr;
    ASSERT_EQ(engine_new(&other), STATUS_OK);
    // The fakes called through this second engine log to the fixture's recorder by way of
    // user_data.
    other->user_data = &recorder;
    register_input_module(other, &wav);
    EXPECT_EQ(input_open(other, "a.mp3", -1), STATUS_NO_INPUT_MODULE);
    EXPECT_EQ(input_open(other, "a.wav", 4), STATUS_NO_SUCH_MODULE);
    EXPECT_EQ(other->input->name, nullptr);
    EXPECT_EQ(other->input->descriptor, nullptr);
    engine_delete(other);
}

// The module and name are stored even though making the instance failed. A later start therefore
// complains about the null instance, not about a null module as it does when nothing was ever
// opened.
TEST_F(InputChannelTest, FailedNewLeavesNameButNoInstance) {
    recorder.input_new_status = STATUS_FILE_NOT_FOUND;
    EXPECT_EQ(input_open(engine, "gone.mp3", -1), STATUS_FILE_NOT_FOUND);
    EXPECT_EQ(engine->input->instance, nullptr);
    EXPECT_NE(engine->input->descriptor, nullptr);
    EXPECT_STREQ(engine->input->name, "gone.mp3");
    EXPECT_EQ(input_start(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: null input instance");
}

TEST_F(InputChannelTest, StateMisuseIsReported) {
    EXPECT_EQ(input_start(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: null input module");
    ASSERT_EQ(input_open(engine, "a.mp3", -1), STATUS_OK);

    struct Case {
        const char *what;
        std::function<int32_t()> call;
        const char *message;
    };
    uint8_t byte = 0;
    // The calls are wrapped in lambdas so that they run inside the loop, after input_open has
    // succeeded and with the error list freshly cleared. An instance exists by then, so the shared
    // message comes from state still being 0.
    const Case before_start[] = {
        {"stop", [&] { return input_stop(engine); }, "input not open"},
        {"read", [&] { return input_read(engine, &byte, 1); }, "input not open"},
        {"seek", [&] { return input_seek(engine, 0); }, "input not open"},
        {"codec reset", [&] { return engine->services.codec_reset(engine); }, "input not open"},
        {"decode", [&] { return decode_block(engine, nullptr); }, "input not open"},
    };
    for (const Case &c : before_start) {
        recorder.errors.clear();
        EXPECT_EQ(c.call(), STATUS_INTERNAL) << c.what;
        EXPECT_EQ(last_error(), std::string("internal error: ") + c.message) << c.what;
    }
    ASSERT_EQ(input_start(engine), STATUS_OK);
    // A second start is refused instead of restarting the stream, and state stays at 1, as the
    // check below confirms.
    EXPECT_EQ(input_start(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: input not closed");
    EXPECT_EQ(input_check_state(engine, 1), STATUS_OK);
}

TEST_F(InputChannelTest, StartResetsTheStreamAndTellsTheCodec) {
    // Leftovers of an earlier stream are planted here, so the zeros and the lost title after the
    // start prove a reset and not just initial values.
    ASSERT_EQ(property_set_string(engine->stream->info.properties, "id3/title", "old"), STATUS_OK);
    engine->stream->progress = 0.5f;
    engine->stream->info.sample_rate = 8000;
    engine->stream->elapsed.minutes = 3;

    start_input("a.mp3");
    char text[8];
    EXPECT_EQ(property_get_string(engine->stream->info.properties, "id3/title", text), STATUS_NO_PROPERTY);
    EXPECT_EQ(engine->stream->progress, 0.0f);
    EXPECT_EQ(engine->stream->info.sample_rate, 0u);
    EXPECT_EQ(engine->stream->elapsed.minutes, 0u);
    EXPECT_EQ(engine->input->size, 1000u);
    EXPECT_EQ(engine->input->capabilities, INPUT_SEEKABLE);
    EXPECT_STREQ(engine->input->mime_type, "unknown");
    EXPECT_EQ(engine->codec->block_size, 4608u);
    EXPECT_EQ(engine->codec->capabilities, 3u);
    // The input is opened before a codec is made because codec.start receives the MIME type found
    // on the channel. The scan comes last and depends on the input being seekable.
    EXPECT_EQ(recorder.calls_joined(),
              "input.new(a.mp3) input.open codec.new(a.mp3) codec.start(unknown,a.mp3) codec.scan");
}

TEST_F(InputChannelTest, UnseekableStreamsAreNotScanned) {
    recorder.input_seekable = 0;
    start_input();
    EXPECT_EQ(recorder.calls.back(), "codec.start(unknown,song.mp3)");
}

TEST_F(InputChannelTest, FailedOpenLeavesTheStreamNotStarted) {
    recorder.input_open_status = STATUS_PERMISSION_DENIED;
    ASSERT_EQ(input_open(engine, "a.mp3", -1), STATUS_OK);
    EXPECT_EQ(input_start(engine), STATUS_PERMISSION_DENIED);
    EXPECT_EQ(engine->input->state, 0u);
    EXPECT_EQ(recorder.calls.back(), "input.open");
}

// Both failures happen after the input was opened successfully, so input_start has to undo that
// itself. Without a codec only the input is closed; when codec.start fails, input.close is
// followed by codec.stop. State ends at 0 either way.
TEST_F(InputChannelTest, StreamsWithoutCodecOrFailingStartAreStoppedAgain) {
    Engine *bare = nullptr;
    ASSERT_EQ(engine_new(&bare), STATUS_OK);
    bare->user_data = &recorder;
    const InputModule input = fakes::input_module();
    register_input_module(bare, &input);
    ASSERT_EQ(input_open(bare, "a.mp3", -1), STATUS_OK);
    EXPECT_EQ(input_start(bare), STATUS_NO_CODEC);
    EXPECT_EQ(bare->input->state, 0u);
    EXPECT_EQ(recorder.calls.back(), "input.close");
    engine_delete(bare);

    recorder.calls.clear();
    recorder.codec_start_status = STATUS_BAD_STREAM;
    ASSERT_EQ(input_open(engine, "a.mp3", -1), STATUS_OK);
    EXPECT_EQ(input_start(engine), STATUS_BAD_STREAM);
    EXPECT_EQ(engine->input->state, 0u);
    EXPECT_EQ(recorder.calls_joined(), "input.new(a.mp3) input.open codec.new(a.mp3) codec.start(unknown,a.mp3) "
                                       "input.close codec.stop");
}

TEST_F(InputChannelTest, StopResetsThePositionAndReturnsTheCloseResult) {
    start_input();
    uint8_t bytes[10];
    // Moves the position to 10, so that the 0 seen after the stop is a real change.
    ASSERT_EQ(input_read(engine, bytes, 10), STATUS_OK);
    EXPECT_EQ(input_stop(engine), STATUS_OK);
    EXPECT_EQ(engine->input->position, 0u);
    EXPECT_EQ(engine->input->size, 0u);
    EXPECT_EQ(engine->input->capabilities, 0u);
    EXPECT_EQ(engine->input->state, 0u);
}

TEST_F(InputChannelTest, ReadsAddToThePositionUntilTheEnd) {
    recorder.input_data.assign(30, 0x22);
    start_input();
    uint8_t bytes[20];
    EXPECT_EQ(input_read(engine, bytes, 20), STATUS_OK);
    EXPECT_EQ(engine->input->position, 20u);
    // Only 10 of the 30 bytes are left, so a request for 20 reports the end and adds nothing to
    // the position.
    EXPECT_EQ(input_read(engine, bytes, 20), STATUS_END_OF_INPUT);
    EXPECT_EQ(engine->input->position, 20u);
    recorder.input_read_status = STATUS_FAILED;
    // Five bytes would still fit in what is left, so this status is the module's own, passed
    // through unchanged.
    EXPECT_EQ(input_read(engine, bytes, 5), STATUS_FAILED);
}

TEST_F(InputChannelTest, SeeksAreClampedToTheSize) {
    start_input();
    recorder.byte_fraction = 0.25f;
    recorder.duration_ms = 0;
    // Has to be set after the start, which clears the stream info.
    engine->stream->info.duration_ms = 200000;
    EXPECT_EQ(input_seek(engine, 5000), STATUS_OK);
    EXPECT_EQ(engine->input->position, 1000u);
    // The module and the codec both get the clamped 1000, not the 5000 asked for.
    EXPECT_EQ(recorder.input_seeks, std::vector<uint32_t>{1000});
    EXPECT_EQ(recorder.codec_seeks, std::vector<uint32_t>{1000});
    EXPECT_FLOAT_EQ(engine->stream->progress, 0.25f); // the codec's fraction
    EXPECT_EQ(engine->stream->elapsed.minutes, 0u);
    // Elapsed time follows the codec's fraction, not the byte position: 0.25 of 200000 ms is 50 s,
    // although the position is at the very end.
    EXPECT_EQ(engine->stream->elapsed.seconds, 50);
}

// With both codec mapping slots empty, a time fraction is used directly as a byte fraction, and
// progress is 250 / 1000 = 0.25.
TEST_F(InputChannelTest, WithoutCodecFractionProgressIsPositionOverSize) {
    CodecModule codec = fakes::codec_module();
    codec.byte_to_fraction = nullptr;
    codec.time_to_byte_fraction = nullptr;
    codec.probe = fakes::codec_probe_any;
    register_codec_module(engine, &codec); // asked first from now on
    start_input();
    EXPECT_EQ(input_seek(engine, 250), STATUS_OK);
    EXPECT_FLOAT_EQ(engine->stream->progress, 0.25f);

    struct Case {
        float fraction;
        uint32_t position;
    };
    // Fractions are limited to 0 to 1 and the result is truncated: 0.9999 of 1000 bytes is 999.9
    // and gives 999. NaN needs its own care, since it compares false with both limits and
    // converting it to an integer is undefined; it lands on 0.
    for (const Case &c : {Case{1.5f, 1000}, Case{-0.5f, 0}, Case{NAN, 0}, Case{0.5f, 500}, Case{0.9999f, 999}}) {
        EXPECT_EQ(input_seek_fraction(engine, c.fraction), STATUS_OK) << c.fraction;
        EXPECT_EQ(engine->input->position, c.position) << c.fraction;
    }

    engine->stream->info.duration_ms = 10000;
    // 2.5 s of 10 s is 0.25, hence byte 250. The split time below takes the same route: 5 s is
    // 0.5, hence byte 500.
    EXPECT_EQ(input_seek_seconds(engine, 2.5f), STATUS_OK);
    EXPECT_EQ(engine->input->position, 250u);
    EXPECT_EQ(input_seek_seconds(engine, -3.0f), STATUS_OK);
    EXPECT_EQ(engine->input->position, 0u);
    const ElapsedTime time{0, 0, 5, 0};
    EXPECT_EQ(input_seek_time(engine, &time), STATUS_OK);
    EXPECT_EQ(engine->input->position, 500u);
    EXPECT_EQ(input_seek_time(engine, nullptr), STATUS_BAD_PARAMETER);

    // With an unknown duration there is nothing to divide by, so a seek by seconds goes to the
    // start. The position was 500 before, which shows that the seek really took place.
    engine->stream->info.duration_ms = 0;
    EXPECT_EQ(input_seek_seconds(engine, 7.0f), STATUS_OK);
    EXPECT_EQ(engine->input->position, 0u);
}

// The codec's answer replaces the fraction asked for: 0.1 would be byte 100, but 0.75 gives 750.
TEST_F(InputChannelTest, CodecMapsTimeFractionsToByteFractions) {
    start_input();
    recorder.time_to_byte = 0.75f;
    EXPECT_EQ(input_seek_fraction(engine, 0.1f), STATUS_OK);
    EXPECT_EQ(engine->input->position, 750u);
    recorder.time_to_byte = 3.0f; // an answer outside 0 to 1 is kept inside the stream
    EXPECT_EQ(input_seek_fraction(engine, 0.1f), STATUS_OK);
    EXPECT_EQ(engine->input->position, 1000u);
}

TEST_F(InputChannelTest, UnseekableOrSizelessStreamsRefuseSeeks) {
    recorder.input_seekable = 0;
    start_input();
    EXPECT_EQ(input_seek(engine, 10), STATUS_FAILED);
    EXPECT_EQ(engine->input->position, 0u);
    input_stop(engine);

    // Seekable again, but with no data the size is 0, and that alone is enough to refuse. The
    // start needs no new input_open because the stop kept the instance, and the module's seek is
    // never reached in either half.
    recorder.input_seekable = INPUT_SEEKABLE;
    recorder.input_data.clear();
    ASSERT_EQ(input_start(engine), STATUS_OK);
    EXPECT_EQ(input_seek(engine, 10), STATUS_FAILED);
    EXPECT_TRUE(recorder.input_seeks.empty());
}

TEST_F(InputChannelTest, SeekWithoutModuleSeekFails) {
    InputModule input = fakes::input_module();
    input.seek = nullptr;
    register_input_module(engine, &input);
    start_input();
    EXPECT_EQ(input_seek(engine, 10), STATUS_FAILED);
    // The position is already 10 when the empty slot makes the call fail, unlike an unseekable
    // stream, where it stays at 0. A failed status alone does not tell callers that the position
    // is unchanged.
    EXPECT_EQ(engine->input->position, 10u);
}

// Without an instance the command returns STATUS_INTERNAL but reports no error text, unlike start,
// stop, read and seek.
TEST_F(InputChannelTest, CommandsNeedAnInstance) {
    EXPECT_EQ(input_command(engine, 1, 2, 3), STATUS_INTERNAL);
    EXPECT_TRUE(recorder.errors.empty());
    ASSERT_EQ(input_open(engine, "a", -1), STATUS_OK);
    EXPECT_EQ(input_command(engine, 1, 2, 3), 6);

    InputModule input = fakes::input_module();
    input.command = nullptr;
    register_input_module(engine, &input);
    // The name is still "a", but number 1 names the newly registered module, so the open instance
    // is not reused: a match needs the module as well as the name.
    ASSERT_EQ(input_open(engine, "a", 1), STATUS_OK);
    EXPECT_EQ(input_command(engine, 1, 2, 3), STATUS_FAILED);
}

TEST_F(InputChannelTest, SameCodecIsKeptAcrossStreams) {
    start_input("a.mp3");
    void *codec = engine->codec->instance;
    ASSERT_EQ(input_stop(engine), STATUS_OK);
    start_input("b.mp3");
    EXPECT_EQ(engine->codec->instance, codec);
    // One entry after two starts: the settings go to a codec when it is made, not again when it is
    // kept.
    EXPECT_EQ(recorder.settings_masks, std::vector<uint32_t>{0x7});

    CodecModule wav = fakes::codec_module();
    wav.probe = [](const char *, const char *name) -> int32_t { return fakes::probe_wav(name); };
    register_codec_module(engine, &wav);
    ASSERT_EQ(input_stop(engine), STATUS_OK);
    recorder.calls.clear();
    start_input("c.wav");
    // No input.close appears because the input was stopped before. The old codec lives until the
    // new input is open and another codec module has been chosen, and it is deleted before its
    // successor is made.
    EXPECT_EQ(recorder.calls_joined(), "input.delete input.new(c.wav) input.open codec.delete codec.new(c.wav) "
                                       "codec.start(unknown,c.wav) codec.scan");
}

// Unlike a failed input instance, a failed codec instance clears the descriptor too, so no
// half-selected codec remains.
TEST_F(InputChannelTest, FailedCodecNewSelectsNoCodec) {
    recorder.codec_new_status = STATUS_NO_MEMORY;
    ASSERT_EQ(input_open(engine, "a.mp3", -1), STATUS_OK);
    EXPECT_EQ(input_start(engine), STATUS_NO_MEMORY);
    EXPECT_EQ(engine->codec->descriptor, nullptr);
    EXPECT_EQ(engine->codec->instance, nullptr);
    EXPECT_EQ(engine->input->state, 0u);
}

TEST(ElapsedTime, SplitSecondsTruncatesEachField) {
    struct Case {
        float seconds;
        ElapsedTime expected;
    };
    // 3725.5 s is 1 h (3600), 2 min (120), 5 s and 50 hundredths. Hours are not wrapped at a day,
    // so 86400 s gives 24, and NaN gives zeros in all fields.
    const Case cases[] = {
        {3725.5f, {1, 2, 5, 50}},    {0.0f, {0, 0, 0, 0}},      {59.99f, {0, 0, 59, 99}}, {60.0f, {0, 1, 0, 0}},
        {7199.25f, {1, 59, 59, 25}}, {86400.0f, {24, 0, 0, 0}}, {NAN, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Filled with nines so that a field split_seconds fails to write is noticed, above all
        // where 0 is expected.
        ElapsedTime t{9, 9, 9, 9};
        split_seconds(c.seconds, &t);
        EXPECT_EQ(t.hours, c.expected.hours) << c.seconds;
        EXPECT_EQ(t.minutes, c.expected.minutes) << c.seconds;
        EXPECT_EQ(t.seconds, c.expected.seconds) << c.seconds;
        EXPECT_EQ(t.hundredths, c.expected.hundredths) << c.seconds;
    }
}

TEST(ElapsedTime, TimeToSecondsAddsTheFields) {
    const ElapsedTime t{1, 2, 5, 50};
    EXPECT_FLOAT_EQ(time_to_seconds(&t), 3725.5f);
    // Fields are added with their signs and need not be in range: 60 - 30 = 30 s.
    const ElapsedTime negative{0, 1, -30, 0};
    EXPECT_FLOAT_EQ(time_to_seconds(&negative), 30.0f);
}

} // namespace
