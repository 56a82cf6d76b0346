// The fake sound system the wave output tests rely on: its clock, its play-out and the
// misuse it catches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_sound_world.h"

namespace sotto::platform {
namespace {

// Starts each test with a 1000 Hz mono device open, so one frame lasts one millisecond and sleep
// times read as frame counts.
class FakeSoundWorldTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(system->open(DEFAULT_DEVICE, PcmFormat{1000, 1}, device), PlatformResult::ok); }

    // A prepared header over `frames` mono frames of `fill`.
    WaveHeader &header(std::size_t index, uint32_t frames, uint8_t fill) {
        memory[index].assign(2 * frames, fill);
        WaveHeader &h = headers[index];
        // Points into memory[index], so a slot must not be filled again while its buffer is
        // queued.
        h.data = memory[index].data();
        h.length = 2 * frames;
        EXPECT_EQ(device->prepare(h), PlatformResult::ok);
        return h;
    }

    // Declared before the system and the device so that it outlives them: closing a device can
    // still record a fault here.
    FakeSoundWorld world;
    std::unique_ptr<SoundSystem> system = make_fake_sound_system(world);
    std::unique_ptr<WaveDevice> device;
    std::vector<uint8_t> memory[3];
    WaveHeader headers[3];
};

TEST_F(FakeSoundWorldTest, BuffersCompleteInOrderAtTheDeviceRate) {
    WaveHeader &a = header(0, 25, 1); // 25 ms at 1000 Hz
    WaveHeader &b = header(1, 10, 2);
    device->write(a);
    device->write(b);
    EXPECT_TRUE(a.has(HEADER_QUEUED));
    system->sleep(20);
    EXPECT_FALSE(a.has(HEADER_DONE));
    // At 30 ms, a has ended at 25 and b has played 5 of its 10 frames.
    system->sleep(10);
    EXPECT_TRUE(a.has(HEADER_DONE));
    EXPECT_FALSE(a.has(HEADER_QUEUED));
    EXPECT_FALSE(b.has(HEADER_DONE));
    uint32_t position = 0;
    device->position(position);
    EXPECT_EQ(position, 30u);
    system->sleep(10);
    EXPECT_TRUE(b.has(HEADER_DONE));
    // 35 frames of 2 bytes; the 5 ms after b ended add nothing.
    EXPECT_EQ(world.played.size(), 70u);
    EXPECT_EQ(world.played.back(), 2);
    EXPECT_EQ(world.now_ms, 40u);
}

TEST_F(FakeSoundWorldTest, PauseHoldsAndResetReturnsEverything) {
    WaveHeader &a = header(0, 10, 1);
    device->write(a);
    device->pause();
    system->sleep(100);
    EXPECT_FALSE(a.has(HEADER_DONE));
    device->reset();
    EXPECT_TRUE(a.has(HEADER_DONE));
    EXPECT_TRUE(world.played.empty());
    // Starts at 1 so that the 0 must come from the call.
    uint32_t position = 1;
    device->position(position);
    EXPECT_EQ(position, 0u);
    EXPECT_THAT(world.events, ::testing::ElementsAre("open default 1000 1", "pause", "reset"));
}

// Each of the three refused calls records a fault besides returning its error.
TEST_F(FakeSoundWorldTest, MisuseIsRecorded) {
    WaveHeader &a = header(0, 10, 1);
    device->write(a);
    EXPECT_EQ(device->write(a), PlatformResult::still_playing);
    EXPECT_EQ(device->unprepare(a), PlatformResult::still_playing);
    WaveHeader unprepared;
    EXPECT_EQ(device->write(unprepared), PlatformResult::not_prepared);
    device.reset();
    EXPECT_EQ(world.faults.size(), 4u); // the last: closed with a buffer queued
}

TEST_F(FakeSoundWorldTest, OneOpenDeviceAtATime) {
    std::unique_ptr<WaveDevice> second;
    EXPECT_EQ(system->open(DEFAULT_DEVICE, PcmFormat{}, second), PlatformResult::already_allocated);
    // A bad device number is reported as such even while another device is open.
    EXPECT_EQ(system->open(0, PcmFormat{}, second), PlatformResult::bad_device);
}

} // namespace
} // namespace sotto::platform
