/*
 * Runs the engine's output calls against fake output modules and checks which module is picked,
 * when a module's instance is replaced and which calls each state refuses. The fixture's recorder
 * works both ways: a test sets in it the results the fakes give back, and reads from it the calls,
 * control blocks and writes that reached them. An output is opened, then started, and only then
 * takes writes and control requests until it is stopped. Opening makes the module's instance,
 * while starting opens the device behind it.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

class OutputChannelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The module registered here comes first, at index 0, so modules a test adds itself follow
        // from index 1.
        register_fakes();
    }
};

TEST_F(OutputChannelTest, LookupPrefersTheNewestModule) {
    OutputModule device = fakes::output_module();
    // This module turns down both names opened below, so "other" has to fall through it to the
    // oldest one.
    device.probe = fakes::probe_missing;
    device.capabilities = nullptr;
    register_output_module(engine, &device);
    OutputModule any = fakes::output_module();
    any.probe = fakes::probe_wav;
    register_output_module(engine, &any);

    ASSERT_EQ(output_open(engine, "out.wav", -1), STATUS_OK);
    // Index 2 is the module registered last; the fixture's has 0 and device has 1.
    EXPECT_EQ(engine->output->descriptor, &find_output_module(engine, 2, nullptr)->descriptor.output);
    // Opening does not take the capabilities yet; they stay 0 until the output is started.
    EXPECT_EQ(engine->output->capabilities, 0u);
    ASSERT_EQ(output_open(engine, "other", -1), STATUS_OK); // only the oldest accepts it
    EXPECT_EQ(engine->output->descriptor, &find_output_module(engine, 0, nullptr)->descriptor.output);
    // An index past the three registered modules is refused before the current output is touched,
    // so the name stays "other".
    EXPECT_EQ(output_open(engine, "x", 9), STATUS_NO_SUCH_MODULE);
    EXPECT_STREQ(engine->output->name, "other");
}

TEST_F(OutputChannelTest, NoModuleForTheName) {
    Engine *bare = nullptr;
    ASSERT_EQ(engine_new(&bare), STATUS_OK);
    // With -1 the modules are searched by name and none accepts; with 0 a given index does not
    // exist. The two failures have different statuses.
    EXPECT_EQ(output_open(bare, "out", -1), STATUS_NO_OUTPUT_MODULE);
    EXPECT_EQ(output_open(bare, "out", 0), STATUS_NO_SUCH_MODULE);
    engine_delete(bare);
}

TEST_F(OutputChannelTest, SameNameKeepsTheInstance) {
    start_output("out");
    void *instance = engine->output->instance;
    // Forget the calls made while starting, so that only those of the reopening are compared.
    recorder.calls.clear();
    EXPECT_EQ(output_open(engine, "out", -1), STATUS_OK);
    EXPECT_EQ(engine->output->instance, instance);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(output_open(engine, "other", -1), STATUS_OK);
    // The old instance is closed and deleted before the new one is made. The close is there
    // because the output had been started.
    EXPECT_EQ(recorder.calls_joined(), "output.close output.delete output.new(other)");
}

TEST_F(OutputChannelTest, StateMisuseIsReported) {
    OutputControl control{};
    // Nothing was opened yet, so there is no output module at all; the later errors come from
    // further stages.
    EXPECT_EQ(output_control(engine, &control, CONTROL_VOLUME), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: null output module");

    recorder.output_new_status = STATUS_BAD_DEVICE;
    EXPECT_EQ(output_open(engine, "/dev/wave/x", -1), STATUS_BAD_DEVICE);
    // The failed open left a module selected but without an instance, and start tells that apart
    // from having no module.
    EXPECT_EQ(output_start(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: null output instance");

    recorder.output_new_status = STATUS_OK;
    ASSERT_EQ(output_open(engine, "out", -1), STATUS_OK);
    recorder.errors.clear();
    // A write before the start fails without reporting an error, unlike the control request below.
    EXPECT_EQ(output_write(engine, "ab", 2, 2, 1, 8000), STATUS_INTERNAL);
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(output_control(engine, &control, CONTROL_VOLUME), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: output not open");
    EXPECT_EQ(output_inquire(engine, &control, CONTROL_VOLUME), STATUS_INTERNAL);
    EXPECT_EQ(output_stop(engine), STATUS_INTERNAL);
    EXPECT_EQ(decode_step(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: output not open");

    ASSERT_EQ(output_start(engine), STATUS_OK);
    EXPECT_EQ(output_start(engine), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: output not closed");
    EXPECT_EQ(output_inquire(engine, nullptr, 0), STATUS_INTERNAL);
    EXPECT_EQ(last_error(), "internal error: null control block");
}

TEST_F(OutputChannelTest, StartResetsTheBlockFormatAndTakesCapabilities) {
    // Values from an earlier stream, which the start has to clear.
    engine->pcm->channels = 2;
    engine->pcm->bytes_per_sample = 2;
    engine->pcm->sample_rate = 44100;
    recorder.output_capabilities = OUTPUT_HAS_DELAY;
    start_output();
    EXPECT_EQ(engine->pcm->channels, 0u);
    EXPECT_EQ(engine->pcm->bytes_per_sample, 0u);
    EXPECT_EQ(engine->pcm->sample_rate, 0u);
    EXPECT_EQ(engine->output->capabilities, OUTPUT_HAS_DELAY);
    EXPECT_EQ(output_stop(engine), STATUS_OK);
    EXPECT_EQ(engine->output->capabilities, 0u);
    EXPECT_EQ(engine->output->state, 0u);
}

TEST_F(OutputChannelTest, FailedOpenLeavesTheOutputNotStarted) {
    // This status is given when the device is opened, which happens in output_start, so
    // output_open still succeeds.
    recorder.output_open_status = STATUS_DEVICE_BUSY;
    ASSERT_EQ(output_open(engine, "out", -1), STATUS_OK);
    EXPECT_EQ(output_start(engine), STATUS_DEVICE_BUSY);
    EXPECT_EQ(engine->output->state, 0u);
}

TEST_F(OutputChannelTest, AbsentOptionalOperationsGetDefaults) {
    OutputModule minimal = fakes::output_module();
    minimal.get_buffer = nullptr;
    minimal.control = nullptr;
    minimal.inquire = nullptr;
    minimal.delay = nullptr;
    minimal.capabilities = nullptr;
    minimal.command = nullptr;
    register_output_module(engine, &minimal);
    start_output();
    // With no capabilities operation to ask, the start falls back to this fixed mask.
    EXPECT_EQ(engine->output->capabilities, 0x7fbfffffu);

    OutputControl control{};
    // The default answer does not set these two fields, so the 7 and 9 must survive the inquiry.
    control.bytes_per_sample = 7;
    control.sample_rate = 9;
    EXPECT_EQ(output_inquire(engine, &control, 0), STATUS_OK);
    EXPECT_EQ(control.channels, 2u);
    EXPECT_EQ(control.mixer_level, 100u);
    EXPECT_EQ(control.volume, 100u);
    EXPECT_EQ(control.balance, 50u);
    EXPECT_EQ(control.port, 1u);
    EXPECT_EQ(control.bytes_per_sample, 7u);
    EXPECT_EQ(control.sample_rate, 9u);
    EXPECT_EQ(output_control(engine, nullptr, CONTROL_STREAM_END), STATUS_OK);
    // A missing control operation counts as success, but a missing command operation is a failure.
    EXPECT_EQ(output_command(engine, 1, 2, 3), STATUS_FAILED);
}

TEST_F(OutputChannelTest, RequestsReachTheModule) {
    EXPECT_EQ(output_command(engine, 2, 3, 4), STATUS_INTERNAL);
    start_output();
    OutputControl control{};
    control.volume = 80;
    EXPECT_EQ(output_control(engine, &control, CONTROL_VOLUME), STATUS_OK);
    ASSERT_EQ(recorder.controls.size(), 1u);
    EXPECT_EQ(recorder.controls[0].mask, CONTROL_VOLUME);
    EXPECT_EQ(recorder.controls[0].control.volume, 80u);
    // The end of the stream needs no control block, and the null is passed on to the module.
    EXPECT_EQ(output_control(engine, nullptr, CONTROL_STREAM_END), STATUS_OK);
    EXPECT_FALSE(recorder.controls[1].had_record);
    EXPECT_EQ(output_inquire(engine, &control, CONTROL_VOLUME), STATUS_OK);
    // The module's own answer replaces the 80 that was set above.
    EXPECT_EQ(control.volume, 42u);
    EXPECT_EQ(output_command(engine, 2, 3, 4), 24);
    const char data[] = "abcd";
    EXPECT_EQ(output_write(engine, data, 4, 2, 1, 8000), STATUS_OK);
    ASSERT_EQ(recorder.writes.size(), 1u);
    EXPECT_EQ(recorder.writes[0].data, data);
    EXPECT_EQ(recorder.writes[0].sample_rate, 8000u);
}

} // namespace
