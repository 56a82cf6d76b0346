// A wave device output on the fake sound system, inside a real engine that collects the
// module's reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/output/wave_output.h"
#include "platform/fake/fake_sound_world.h"
#include "sotto/engine.h"

namespace sotto::testing {

using Report = std::pair<std::string, std::string>;

// Owns the fake world, the engine and the output under test. A test adjusts world first, then
// calls make_output() or open_output(); the latter drops what opening logged, so expectations
// cover later calls alone.
class WaveOutputTest : public ::testing::Test {
protected:
    static constexpr int32_t MODULE_NUMBER = 1;

    void SetUp() override {
        ASSERT_EQ(engine_new(&engine), STATUS_OK);
        engine->user_data = this;
        engine->error_callback = collect_report;
        entry.number = MODULE_NUMBER;
    }

    void TearDown() override {
        // The output was built with the engine pointer, so it goes first. Faults are checked last
        // to include those recorded during its destruction; front() is evaluated only when the
        // check fails, hence never on an empty list.
        output.reset();
        engine_delete(engine);
        EXPECT_TRUE(world.faults.empty()) << world.faults.front();
    }

    WaveOutput &make_output(uint32_t device_id = platform::DEFAULT_DEVICE) {
        // A second call destroys the previous output, so references returned earlier become
        // invalid.
        output = std::make_unique<WaveOutput>(platform::make_fake_sound_system(world), device_id, &entry, engine);
        return *output;
    }

    WaveOutput &open_output() {
        WaveOutput &out = make_output();
        EXPECT_EQ(out.open(), STATUS_OK);
        world.events.clear();
        reports.clear();
        return out;
    }

    // Fills the next device buffer with `bytes` bytes of `fill` and queues it.
    void write_block(uint32_t bytes, uint8_t fill, uint32_t channels = 2) {
        void *memory = output->get_buffer(bytes);
        // A failed ASSERT leaves this helper but not the calling test, which runs on.
        ASSERT_NE(memory, nullptr);
        std::memset(memory, fill, bytes);
        ASSERT_EQ(output->write(memory, bytes, 2, channels), static_cast<int32_t>(bytes));
    }

    bool logged(const std::string &event) const {
        for (const std::string &e : world.events) {
            if (e == event) {
                return true;
            }
        }
        return false;
    }

    // Declared before output, so it is destroyed after it.
    platform::FakeSoundWorld world;
    Engine *engine = nullptr;
    ModuleEntry entry{};
    std::unique_ptr<WaveOutput> output;
    std::vector<Report> reports;
    // Runs parallel to reports, entry for entry, until open_output() clears reports and leaves
    // this one alone.
    std::vector<int32_t> report_sources;

private:
    static void collect_report(void *user_data, int32_t source, int32_t reserved, const char *category,
                               const char *message) {
        // A static member has no this, so the fixture comes back through the user_data set in
        // SetUp(). The texts are copied into strings and outlast the callback.
        auto *self = static_cast<WaveOutputTest *>(user_data);
        EXPECT_EQ(reserved, 0);
        self->report_sources.push_back(source);
        self->reports.emplace_back(category, message);
    }
};

} // namespace sotto::testing
