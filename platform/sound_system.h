// The machine's sound devices: how many there are, their names, opening one, finding
// its mixer, and the thread sleep the wave output waits with. One object per user; a
// backend may keep per-device settings (such as the volume) in it across opens.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/mixer_device.h"
#include "platform/platform_result.h"
#include "platform/wave_device.h"

namespace sotto::platform {

// Device number of the system's default device.
inline constexpr uint32_t DEFAULT_DEVICE = 0xFFFFFFFFu;

class SoundSystem {
public:
    virtual ~SoundSystem() = default;

    virtual uint32_t device_count() = 0;
    // Product name of device `device_id` (0 to count - 1, or DEFAULT_DEVICE).
    virtual PlatformResult device_name(uint32_t device_id, std::string &name) = 0;
    virtual PlatformResult open(uint32_t device_id, const PcmFormat &format, std::unique_ptr<WaveDevice> &device) = 0;
    // Opens the device that the backend knows by `name` (for ALSA a PCM name);
    // bad_device when it knows none of that name.
    virtual PlatformResult open_named(const std::string &name, const PcmFormat &format,
                                      std::unique_ptr<WaveDevice> &device) {
        (void)name, (void)format, (void)device;
        return PlatformResult::bad_device;
    }
    // The mixer that belongs to an open device.
    virtual PlatformResult open_mixer(WaveDevice &device, std::unique_ptr<MixerDevice> &mixer) = 0;
    // May end early when a signal handler runs on the calling thread.
    virtual void sleep(uint32_t milliseconds) = 0;
    // A clock for waits that span several calls (such as retries of a busy device),
    // in milliseconds from any start; it counts the time the calls themselves take.
    virtual uint64_t monotonic_ms() {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
};

using SoundSystemFactory = std::unique_ptr<SoundSystem> (*)();

} // namespace sotto::platform
