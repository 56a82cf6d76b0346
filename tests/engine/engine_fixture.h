// An engine whose error reports and module calls go to a Recorder.
#pragma once

#include <gtest/gtest.h>

#include "fake_modules.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine_new(&engine), STATUS_OK);
        // The fakes and the error callback find the recorder through user_data, so it has to be
        // set before any module is used.
        engine->user_data = &recorder;
        engine->error_callback = fakes::record_error;
    }

    // Runs before the members are destroyed, so modules closed by the deletion can still log to
    // the recorder.
    void TearDown() override { engine_delete(engine); }

    // Registers the default fakes: input, codec and output.
    void register_fakes() {
        const InputModule input = fakes::input_module();
        const CodecModule codec = fakes::codec_module();
        const OutputModule output = fakes::output_module();
        // Number 0 is given only to the first module of a kind, so this must precede a test's own
        // registrations.
        ASSERT_EQ(register_input_module(engine, &input), 0);
        ASSERT_EQ(register_codec_module(engine, &codec), 0);
        ASSERT_EQ(register_output_module(engine, &output), 0);
    }

    void start_input(const char *name = "song.mp3") {
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_EQ(input_open(engine, name, -1), STATUS_OK);
        ASSERT_EQ(input_start(engine), STATUS_OK);
    }

    void start_output(const char *name = "out") {
        ASSERT_EQ(output_open(engine, name, -1), STATUS_OK);
        ASSERT_EQ(output_start(engine), STATUS_OK);
    }

    std::string last_error() const { return recorder.errors.empty() ? std::string() : recorder.errors.back(); }

    fakes::Recorder recorder;
    Engine *engine = nullptr;
};
