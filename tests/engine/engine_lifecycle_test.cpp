/*
 * Checks what an engine looks like right after creation, what engine_delete releases and in which
 * order, and how errors are reported. Some tests take a ready engine from the fixture; the others
 * create and delete their own. Where modules take part, a Recorder is attached as user_data before
 * anything is opened, because the fakes look for it there and write to it until the engine is
 * gone.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine_fixture.h"

namespace {

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, FreshEngineHasDefaultsAndEmptyRegistries) {
    EXPECT_EQ(engine->output->capabilities, 0x7fbfffffu);
    EXPECT_EQ(get_mono_mode(engine), 0);
    EXPECT_EQ(get_rate_reduction(engine), 0);
    std::array<int8_t, EQUALIZER_BYTES> gains;
    // A non-zero fill shows that get_equalizer writes each gain: an untouched byte would still be
    // 5 and fail the comparison with zeros.
    gains.fill(5);
    EXPECT_EQ(get_equalizer(engine, gains.data()), STATUS_OK);
    EXPECT_EQ(gains, (std::array<int8_t, EQUALIZER_BYTES>{}));
    EXPECT_EQ(engine->module_counts->input, 0u);
    EXPECT_EQ(engine->module_counts->output, 0u);
    EXPECT_EQ(engine->module_counts->codec, 0u);
    EXPECT_EQ(find_input_module(engine, -1, "x"), nullptr);
    EXPECT_EQ(find_output_module(engine, 0, nullptr), nullptr);
    EXPECT_EQ(find_codec_module(engine, -1, nullptr, nullptr), nullptr);
    EXPECT_EQ(engine->pcm->data, nullptr);
    EXPECT_NE(engine->stream->info.properties, nullptr);
    EXPECT_NE(engine_properties(engine), nullptr);
    // The engine and its stream must keep separate property sets.
    EXPECT_NE(engine_properties(engine), engine->stream->info.properties);
    EXPECT_EQ(engine->reserved[0], 0u);
    EXPECT_EQ(engine->reserved[1], 0u);

    // Casting to const void * lets service slots of different signatures share one null check.
    const ModuleServices &s = engine->services;
    for (const void *slot :
         {(const void *)s.input_read, (const void *)s.input_seek, (const void *)s.codec_reset,
          (const void *)s.stream_set_integer, (const void *)s.stream_get_integer, (const void *)s.stream_set_string,
          (const void *)s.stream_get_string, (const void *)s.stream_remove, (const void *)s.engine_set_integer,
          (const void *)s.engine_get_integer, (const void *)s.engine_set_string, (const void *)s.engine_get_string,
          (const void *)s.engine_remove, (const void *)s.engine_watch, (const void *)s.engine_unwatch}) {
        EXPECT_NE(slot, nullptr);
    }
}

TEST(Lifecycle, UnusedEngineAndNullAreDeletedWithStatusOk) {
    Engine *engine = nullptr;
    ASSERT_EQ(engine_new(&engine), STATUS_OK);
    EXPECT_EQ(engine_delete(engine), STATUS_OK);
    EXPECT_EQ(engine_delete(nullptr), STATUS_OK);
    EXPECT_EQ(engine_new(nullptr), STATUS_BAD_PARAMETER);
}

TEST(Lifecycle, DeleteReleasesInputThenOutputThenCodec) {
    fakes::Recorder recorder;
    Engine *engine = nullptr;
    ASSERT_EQ(engine_new(&engine), STATUS_OK);
    engine->user_data = &recorder;
    const InputModule input = fakes::input_module();
    const CodecModule codec = fakes::codec_module();
    const OutputModule output = fakes::output_module();
    register_input_module(engine, &input);
    register_codec_module(engine, &codec);
    register_output_module(engine, &output);
    ASSERT_EQ(output_open(engine, "out", -1), STATUS_OK);
    ASSERT_EQ(output_start(engine), STATUS_OK);
    ASSERT_EQ(input_open(engine, "in", -1), STATUS_OK);
    ASSERT_EQ(input_start(engine), STATUS_OK);
    // Drops the calls made while opening and starting, so the string below holds just what
    // engine_delete causes.
    recorder.calls.clear();

    EXPECT_EQ(engine_delete(engine), STATUS_OK);
    // The codec is stopped right after the input closes, yet its instance outlives both the input
    // and the output.
    EXPECT_EQ(recorder.calls_joined(), "input.close codec.stop input.delete output.close output.delete codec.delete");
}

TEST(Lifecycle, OutputCanStillUnwatchEnginePropertiesWhenDeleted) {
    fakes::Recorder recorder;
    Engine *engine = nullptr;
    ASSERT_EQ(engine_new(&engine), STATUS_OK);
    engine->user_data = &recorder;
    const OutputModule output = fakes::watching_output_module();
    register_output_module(engine, &output);
    ASSERT_EQ(output_open(engine, "", -1), STATUS_OK);
    EXPECT_EQ(engine_delete(engine), STATUS_OK);
    // The fake's delete stores the result of engine_unwatch here, so the engine's properties must
    // still exist when the output is deleted.
    EXPECT_EQ(recorder.unwatch_status_at_delete, STATUS_OK);
}

TEST(Lifecycle, ErrorReportsWithoutCallbackOnlyReturnTheStatus) {
    Engine *engine = nullptr;
    ASSERT_EQ(engine_new(&engine), STATUS_OK);
    EXPECT_EQ(input_stop(engine), STATUS_INTERNAL);
    EXPECT_EQ(output_stop(engine), STATUS_INTERNAL);
    // No error_callback is set, so this passes if the call simply returns.
    engine_report(engine, 3, "category", "message");
    engine_delete(engine);
}

TEST_F(LifecycleTest, ReportPassesUserDataSourceAndTexts) {
    struct Seen {
        void *user_data;
        int32_t source, reserved;
        std::string category, message;
    };
    Seen seen{};
    engine->user_data = &seen;
    // A lambda without captures converts to a plain function pointer, so it reaches seen through
    // user_data. Copying the texts into strings frees the checks below from the lifetime of the
    // pointers.
    engine->error_callback = [](void *user_data, int32_t source, int32_t reserved, const char *category,
                                const char *message) {
        *static_cast<Seen *>(user_data) = {user_data, source, reserved, category, message};
    };
    engine_report(engine, 4, "cannot open input file", "file not found");
    EXPECT_EQ(seen.user_data, &seen);
    EXPECT_EQ(seen.source, 4);
    // engine_report takes no reserved argument; the callback receives 0 for it.
    EXPECT_EQ(seen.reserved, 0);
    EXPECT_EQ(seen.category, "cannot open input file");
    EXPECT_EQ(seen.message, "file not found");
}

} // namespace
