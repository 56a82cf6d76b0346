// The module's descriptor, run on the fake sound system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "modules/output/wave_output_module.h"
#include "platform/fake/fake_sound_world.h"
#include "sotto/builtin.h"
#include "sotto/engine.h"
#include "tests/support/device_answers.h"

namespace sotto::testing {
namespace {

// The descriptor's factory has no arguments, so the world it builds on is reached
// through this pointer, set by the fixture for the duration of one test.
platform::FakeSoundWorld *current_world = nullptr;

// Reads the pointer without a check, so it may run only between SetUp and TearDown. The module
// member below is built before SetUp, while the pointer is still null, so building the descriptor
// must not call this function.
std::unique_ptr<platform::SoundSystem> make_test_system() { return platform::make_fake_sound_system(*current_world); }

class WaveOutputModuleTest : public ::testing::Test {
protected:
    // Two cards plus the default device make the count of 3 that the queries below expect.
    void SetUp() override {
        current_world = &world;
        world.devices.resize(2);
        world.devices[0].name = "First Card";
        world.devices[1].name = "Second Card";
    }
    void TearDown() override { current_world = nullptr; }

    platform::FakeSoundWorld world;
    OutputModule module = wave_output_descriptor<make_test_system>();
};

TEST_F(WaveOutputModuleTest, QueryDescribesModuleAndDevices) {
    // The index field works both ways: QUERY_DEVICE_COUNT writes the count into it, while
    // QUERY_DEVICE reads from it which device is asked for.
    ModuleInfo info{};
    ASSERT_EQ(module.query(&info, QUERY_IDENTITY | QUERY_DEVICE_COUNT), STATUS_OK);
    EXPECT_STREQ(info.name, "Win32 Sound Driver Interface");
    EXPECT_STREQ(info.text, "Version 1.3");
    EXPECT_EQ(info.index, 3);

    expect_device_answers(module.query, {{"/dev/wave/0", "Fake Default Device", 2},
                                         {"/dev/wave/1", "First Card", 0},
                                         {"/dev/wave/2", "Second Card", 0}});
    // With three devices the valid indexes are 0 to 2, so 3 is the first one past the end and -1
    // the first one below.
    info.index = 3;
    EXPECT_EQ(module.query(&info, QUERY_DEVICE), STATUS_BAD_PARAMETER);
    info.index = -1;
    EXPECT_EQ(module.query(&info, QUERY_DEVICE), STATUS_BAD_PARAMETER);
}

TEST_F(WaveOutputModuleTest, NewRefusesAMalformedDeviceName) {
    // Starts as a junk non-null value that is never dereferenced, so the null check shows that the
    // failed call itself cleared the handle.
    void *instance = reinterpret_cast<void *>(1);
    EXPECT_EQ(module.new_instance(&instance, "/dev/wave/10", nullptr, nullptr), STATUS_BAD_DEVICE);
    EXPECT_EQ(instance, nullptr);
}

TEST_F(WaveOutputModuleTest, EmptyNameAndDeviceZeroBothOpenTheDefaultDevice) {
    for (const char *name : {"", "/dev/wave/0", "/dev/wave/2"}) {
        // The check below looks at the first event, which must come from this pass and not from an
        // earlier name.
        world.events.clear();
        void *instance = nullptr;
        ASSERT_EQ(module.new_instance(&instance, name, nullptr, nullptr), STATUS_OK);
        ASSERT_EQ(module.open(instance), STATUS_OK);
        // Number 0 is the default device, so the numbered cards are shifted by one: "/dev/wave/2"
        // opens device 1.
        EXPECT_EQ(world.events.front(),
                  std::strcmp(name, "/dev/wave/2") == 0 ? "open 1 44100 2" : "open default 44100 2");
        EXPECT_EQ(module.capabilities(instance), 0x7FFFFFu);
        EXPECT_EQ(module.close(instance), STATUS_OK);
        EXPECT_EQ(module.delete_instance(instance), STATUS_OK);
    }
    EXPECT_EQ(module.delete_instance(nullptr), STATUS_OK);
}

// A named device opens by its name, keeps it across a format change, and the device
// queries still list the numbered devices only; a name no device has fails the open.
TEST_F(WaveOutputModuleTest, NamedDeviceOpensByItsName) {
    // Maps the name to the second card, which is why the opens below are logged as "open 1".
    world.device_names["front"] = 1;
    void *instance = nullptr;
    ASSERT_EQ(module.new_instance(&instance, "/dev/wave/front", nullptr, nullptr), STATUS_OK);
    ASSERT_EQ(module.open(instance), STATUS_OK);
    OutputControl format{};
    format.sample_rate = 22050;
    format.channels = 1;
    EXPECT_EQ(module.control(instance, &format, CONTROL_FORMAT | CONTROL_CHANNELS), STATUS_OK);
    EXPECT_THAT(world.events, ::testing::IsSupersetOf({"open_named front", "open 1 44100 2", "open 1 22050 1"}));
    EXPECT_EQ(module.close(instance), STATUS_OK);
    EXPECT_EQ(module.delete_instance(instance), STATUS_OK);

    ModuleInfo info{};
    ASSERT_EQ(module.query(&info, QUERY_DEVICE_COUNT), STATUS_OK);
    EXPECT_EQ(info.index, 3);

    // A well-formed name is accepted here whether or not a device has it; the lookup happens in
    // open, which is where the failure shows. The instance still has to be deleted afterwards.
    ASSERT_EQ(module.new_instance(&instance, "/dev/wave/rear", nullptr, nullptr), STATUS_OK);
    EXPECT_EQ(module.open(instance), STATUS_BAD_DEVICE);
    EXPECT_EQ(module.delete_instance(instance), STATUS_OK);
}

TEST_F(WaveOutputModuleTest, EngineChoosesTheDeviceOutputForTheEmptyName) {
    Engine *engine = nullptr;
    ASSERT_EQ(engine_new(&engine), STATUS_OK);
    OutputModule file{};
    ASSERT_EQ(file_output_register(&file), STATUS_OK);
    // The file output goes in first, so choosing the wave output for the empty name cannot be a
    // matter of taking the first module registered.
    register_output_module(engine, &file);
    EXPECT_EQ(register_output_module(engine, &module), 1);

    ASSERT_EQ(output_open(engine, "", -1), STATUS_OK);
    ASSERT_EQ(output_start(engine), STATUS_OK);
    EXPECT_TRUE(engine->output->capabilities & OUTPUT_HAS_DELAY);
    EXPECT_TRUE(world.playback.open);
    // Deleting the engine must also close the output it started, as no close is called here.
    EXPECT_EQ(engine_delete(engine), STATUS_OK);
    EXPECT_FALSE(world.playback.open);
    EXPECT_TRUE(world.faults.empty());
}

} // namespace
} // namespace sotto::testing
