// The ALSA sound system in this process, playing into the file plugin.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "allocation_count.h"
#include "alsa_capture.h"
#include "platform/alsa/alsa_sound_system.h"

namespace sotto::testing {
namespace {

using namespace std::chrono_literals;
using platform::DEFAULT_DEVICE;
using platform::HEADER_DONE;
using platform::PcmFormat;
using platform::PlatformResult;
using platform::WaveHeader;

// Plays known samples through the ALSA sound system and compares what the file plugin wrote with
// what was queued. A test opens `device`, hands it buffers with `queue`, polls for HEADER_DONE
// with `wait_done`, then calls `close_and_capture` to read the file back. The capture and its
// environment are shared by the whole suite, while the sound system, the device and the four
// buffer slots are new for each test. The file is read only after the device has been destroyed.
class AlsaDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        capture = new AlsaCapture();
        setenv("HOME", capture->home().c_str(), 1);
        // Either variable could lead ALSA to a configuration other than the one in the new home.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("ALSA_CONFIG_PATH");
        snd_config_update_free_global(); // read the configuration again, from the new home
    }
    static void TearDownTestSuite() {
        delete capture;
        capture = nullptr;
    }

    // Removes the file of the previous test, so that a device that writes nothing cannot pass on
    // old samples. A file that is not there yet is no error here.
    void SetUp() override { std::remove(capture->capture_path().c_str()); }

    void open(PcmFormat format) { ASSERT_EQ(system->open(DEFAULT_DEVICE, format, device), PlatformResult::ok); }

    // Queues `samples` as one more buffer.
    WaveHeader &queue(std::size_t index, const std::vector<int16_t> &samples) {
        // The header points straight into this slot's memory, so a slot may be filled again only
        // once its header is done. Filling it with the same number of samples keeps the storage,
        // which the allocation test relies on.
        memory[index].resize(samples.size() * 2);
        std::memcpy(memory[index].data(), samples.data(), memory[index].size());
        WaveHeader &h = headers[index];
        h.data = memory[index].data();
        h.length = static_cast<uint32_t>(memory[index].size());
        EXPECT_EQ(device->prepare(h), PlatformResult::ok);
        EXPECT_EQ(device->write(h), PlatformResult::ok);
        return h;
    }

    // Gives up after 5000 sleeps of 1 ms, so a stuck device fails the test instead of hanging it.
    // Sleeps are counted, not clock time, so the real limit is somewhat longer than 5 s.
    static bool wait_done(const WaveHeader &h) {
        for (auto waited = 0ms; waited < 5000ms; waited += 1ms) {
            if (h.has(HEADER_DONE)) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::vector<uint8_t> close_and_capture(CapturedAudio &audio) {
        // Closing comes first, because the file plugin writes its final sizes only on close.
        device.reset();
        audio = capture->captured();
        return audio.pcm;
    }

    static inline AlsaCapture *capture = nullptr;
    std::unique_ptr<platform::SoundSystem> system = platform::make_alsa_sound_system();
    // Declared after `system`, so it is destroyed before the system that opened it.
    std::unique_ptr<platform::WaveDevice> device;
    std::vector<uint8_t> memory[4];
    WaveHeader headers[4];
};

// Neighbouring samples differ by 7, so lost, repeated or swapped samples show up in a comparison:
// ramp(3, 100) gives 100, 107, 114. Long ramps wrap around in 16 bits.
std::vector<int16_t> ramp(std::size_t count, int16_t start) {
    std::vector<int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(start + static_cast<int16_t>(i * 7));
    }
    return samples;
}

std::vector<uint8_t> bytes_of(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const auto &part : parts) {
        const auto *p = reinterpret_cast<const uint8_t *>(part.data());
        bytes.insert(bytes.end(), p, p + part.size() * 2);
    }
    return bytes;
}

TEST_F(AlsaDeviceTest, PlaysQueuedBuffersInOrderAtTheirFormat) {
    open(PcmFormat{22050, 1});
    const auto a = ramp(3000, -9000);
    const auto b = ramp(5000, 100);
    // A short last buffer, which shows whether the end is cut or padded.
    const auto c = ramp(77, 3);
    queue(0, a);
    queue(1, b);
    WaveHeader &last = queue(2, c);
    ASSERT_TRUE(wait_done(last));
    // Buffers finish in order, so once the last is done the first must be too.
    EXPECT_TRUE(headers[0].has(HEADER_DONE));
    uint32_t position = 0;
    device->position(position);
    EXPECT_EQ(position, 3000u + 5000 + 77);

    CapturedAudio audio;
    close_and_capture(audio);
    ASSERT_TRUE(audio.valid);
    EXPECT_EQ(audio.sample_rate, 22050u);
    EXPECT_EQ(audio.channels, 1u);
    EXPECT_EQ(audio.pcm, bytes_of({a, b, c}));
}

TEST_F(AlsaDeviceTest, VolumeScalesAndIsKeptAcrossOpens) {
    open(PcmFormat{44100, 2});
    device->set_volume(0x8000'4000); // right half, left quarter
    ASSERT_TRUE(wait_done(queue(0, {20000, 20000, -20000, -20000})));
    CapturedAudio audio;
    close_and_capture(audio);
    // The low word is the left volume and the high word the right. 20000 * 0x4000 / 0xFFFF gives
    // 5000 and 20000 * 0x8000 / 0xFFFF gives 10000; the division truncates towards zero, so the
    // negative samples give -5000 and -10000.
    const std::vector<int16_t> expected = {20000 * 0x4000 / 0xFFFF, 20000 * 0x8000 / 0xFFFF, -20000 * 0x4000 / 0xFFFF,
                                           -20000 * 0x8000 / 0xFFFF};
    EXPECT_EQ(audio.pcm, bytes_of({expected}));

    // The first device object is gone by now, so the volume must have been kept outside it.
    open(PcmFormat{44100, 2});
    uint32_t word = 0;
    EXPECT_EQ(device->volume(word), PlatformResult::ok);
    EXPECT_EQ(word, 0x80004000u);
}

TEST_F(AlsaDeviceTest, DoubleRatePlaysHalfTheFrames) {
    open(PcmFormat{8000, 1});
    // The rate is 16.16 fixed point: 0x20000 is 2.0, so 1000 mono frames come out as 500.
    device->set_playback_rate(0x20000);
    ASSERT_TRUE(wait_done(queue(0, ramp(1000, 0))));
    uint32_t position = 0;
    device->position(position);
    EXPECT_EQ(position, 1000u); // counted in the buffer's own frames
    CapturedAudio audio;
    close_and_capture(audio);
    EXPECT_EQ(audio.pcm.size(), 2u * 500);
}

TEST_F(AlsaDeviceTest, PauseHoldsQueuedBuffersUntilRestart) {
    open(PcmFormat{22050, 2});
    device->pause();
    WaveHeader &h = queue(0, ramp(2000, 5));
    // 2000 samples are 1000 stereo frames, about 45 ms at 22050 Hz, so the sleep is longer than
    // the buffer's playing time.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(h.has(HEADER_DONE));
    device->pause(); // twice is once
    device->restart();
    ASSERT_TRUE(wait_done(h));
    CapturedAudio audio;
    close_and_capture(audio);
    EXPECT_EQ(audio.pcm, bytes_of({ramp(2000, 5)}));
}

TEST_F(AlsaDeviceTest, ResetReturnsEveryBufferAtOnce) {
    open(PcmFormat{22050, 2});
    // Paused first, so that both buffers are still queued when the reset comes.
    device->pause();
    queue(0, ramp(2000, 5));
    queue(1, ramp(2000, 9));
    device->reset();
    EXPECT_TRUE(headers[0].has(HEADER_DONE));
    EXPECT_TRUE(headers[1].has(HEADER_DONE));
    // Starts at a value other than 0, so a call that leaves it untouched fails the check.
    uint32_t position = 7;
    device->position(position);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(device->unprepare(headers[0]), PlatformResult::ok);

    // The device plays again after a reset.
    ASSERT_TRUE(wait_done(queue(2, ramp(10, 1))));
    CapturedAudio audio;
    close_and_capture(audio);
    // Only the third buffer was heard: the reset dropped the two queued ones and ended the pause.
    EXPECT_EQ(audio.pcm, bytes_of({ramp(10, 1)}));
}

TEST_F(AlsaDeviceTest, QueuedBufferCannotBeQueuedOrUnpreparedAgain) {
    open(PcmFormat{22050, 2});
    device->pause();
    WaveHeader &h = queue(0, ramp(100, 0));
    EXPECT_EQ(device->write(h), PlatformResult::still_playing);
    EXPECT_EQ(device->unprepare(h), PlatformResult::still_playing);
    // Takes the buffer back from the device before the fixture frees its memory.
    device->reset();
}

TEST_F(AlsaDeviceTest, BuffersPassingThroughAllocateNothing) {
    open(PcmFormat{44100, 2});
    const std::vector<int16_t> samples = ramp(2 * 1152, 0);
    // The four buffers in turn, each queued again once it is done, as the wave output
    // does with its own.
    std::size_t queued = 0;
    // `queued` carries on between calls, so the second call continues with the next slot in turn.
    auto play = [&](std::size_t count) {
        for (std::size_t end = queued + count; queued < end; ++queued) {
            const std::size_t index = queued % 4;
            if (queued >= 4) {
                ASSERT_TRUE(wait_done(headers[index]));
            }
            queue(index, samples);
        }
    };
    // A warm-up of 16 rounds through the slots, so that first-time allocations, such as the slots'
    // own memory, happen before counting starts.
    play(64);
    const std::size_t before = allocation_count();
    play(500);
    EXPECT_EQ(allocation_count() - before, 0u);
    ASSERT_TRUE(wait_done(headers[(queued - 1) % 4]));
}

TEST_F(AlsaDeviceTest, DefaultDeviceHasANameAndUnknownNumbersAreRefused) {
    std::string name;
    EXPECT_EQ(system->device_name(DEFAULT_DEVICE, name), PlatformResult::ok);
    EXPECT_FALSE(name.empty());
    // Device numbers start at 0, so the count itself is the first number out of range.
    const uint32_t count = system->device_count();
    EXPECT_EQ(system->device_name(count, name), PlatformResult::bad_device);
    std::unique_ptr<platform::WaveDevice> none;
    EXPECT_EQ(system->open(count, PcmFormat{}, none), PlatformResult::bad_device);
    EXPECT_EQ(none, nullptr);
}

} // namespace
} // namespace sotto::testing
