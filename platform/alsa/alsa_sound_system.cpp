#include "platform/alsa/alsa_sound_system.h"

#include <chrono>
#include <thread>

namespace sotto::platform {

namespace {

class AlsaSoundSystem final : public SoundSystem {
public:
    uint32_t device_count() override { return 0; }
    PlatformResult device_name(uint32_t, std::string &) override { return PlatformResult::bad_device; }
    PlatformResult open(uint32_t, const PcmFormat &, std::unique_ptr<WaveDevice> &) override
    {
        return PlatformResult::no_driver;
    }
    PlatformResult open_mixer(WaveDevice &, std::unique_ptr<MixerDevice> &) override
    {
        return PlatformResult::not_supported;
    }
    void sleep(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

std::unique_ptr<SoundSystem> make_alsa_sound_system() { return std::make_unique<AlsaSoundSystem>(); }

} // namespace sotto::platform
