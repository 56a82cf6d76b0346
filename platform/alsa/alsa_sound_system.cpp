#include "platform/alsa/alsa_sound_system.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "platform/alsa/alsa_device_list.h"
#include "platform/alsa/alsa_mixer.h"
#include "platform/alsa/alsa_wave_device.h"

namespace sotto::platform {

namespace {

constexpr char DEFAULT_PRODUCT[] = "ALSA default device";

// alsa-lib writes its own diagnostics to standard error; this program prints nothing.
void ignore_alsa_message(const char *, int, const char *, int, const char *, ...) {}

class AlsaSoundSystem final : public SoundSystem {
public:
    AlsaSoundSystem() { snd_lib_error_set_handler(ignore_alsa_message); }

    uint32_t device_count() override { return static_cast<uint32_t>(list_alsa_playback_devices().size()); }

    PlatformResult device_name(uint32_t device_id, std::string &name) override
    {
        if (device_id == DEFAULT_DEVICE) {
            name = DEFAULT_PRODUCT;
            return PlatformResult::ok;
        }
        const std::vector<AlsaPlaybackDevice> devices = list_alsa_playback_devices();
        if (device_id >= devices.size()) {
            return PlatformResult::bad_device;
        }
        name = devices[device_id].product;
        return PlatformResult::ok;
    }

    PlatformResult open(uint32_t device_id, const PcmFormat &format, std::unique_ptr<WaveDevice> &device) override
    {
        std::string pcm_name = ALSA_DEFAULT_PCM;
        if (device_id != DEFAULT_DEVICE) {
            const std::vector<AlsaPlaybackDevice> devices = list_alsa_playback_devices();
            if (device_id >= devices.size()) {
                return PlatformResult::bad_device;
            }
            pcm_name = devices[device_id].pcm_name;
        }
        return AlsaWaveDevice::open(pcm_name, device_id == DEFAULT_DEVICE, format, volume_of(device_id), device);
    }

    PlatformResult open_mixer(WaveDevice &device, std::unique_ptr<MixerDevice> &mixer) override
    {
        auto *alsa = dynamic_cast<AlsaWaveDevice *>(&device);
        if (alsa == nullptr) {
            return PlatformResult::bad_device;
        }
        return AlsaMixer::open(alsa_mixer_name(alsa->card()), mixer);
    }

    void sleep(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    // Each device keeps its volume from one open to the next, as a sound card would.
    SharedVolume volume_of(uint32_t device_id)
    {
        SharedVolume &volume = volumes_[device_id];
        if (volume == nullptr) {
            volume = std::make_shared<std::atomic<uint32_t>>(FULL_VOLUME);
        }
        return volume;
    }

    std::map<uint32_t, SharedVolume> volumes_;
};

} // namespace

std::unique_ptr<SoundSystem> make_alsa_sound_system() { return std::make_unique<AlsaSoundSystem>(); }

} // namespace sotto::platform
