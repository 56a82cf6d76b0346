/*
 * Opens playback on one of two paths: an ALSA PCM through libasound, or a stream made directly on
 * a Pulse or PipeWire server. The default device tries the server its ALSA route leads to and
 * falls back to the PCM; a named device tries the PCM first and the server second. Both paths get
 * the same shared volume, kept here by device. The library and the route are loaded on first need,
 * and alsa() must have succeeded before alsa_ is dereferenced.
 */
#include "platform/alsa/alsa_sound_system.h"

#include <time.h>

#include <atomic>
#include <map>
#include <optional>

#include "platform/alsa/alsa_device_list.h"
#include "platform/alsa/alsa_library.h"
#include "platform/alsa/alsa_mixer.h"
#include "platform/alsa/alsa_default_route.h"
#include "platform/alsa/alsa_wave_device.h"
#include "platform/pipewire/pipewire_wave_device.h"
#include "platform/pulse/pulse_wave_device.h"

namespace sotto::platform {

namespace {

constexpr char DEFAULT_PRODUCT[] = "ALSA default device";

// The members filled on demand have no lock, so calls that reach them must not overlap.
class AlsaSoundSystem final : public SoundSystem {
public:
    explicit AlsaSoundSystem(std::string library_name) : library_name_(std::move(library_name)) {}

    uint32_t device_count() override { return static_cast<uint32_t>(playback_devices().size()); }

    PlatformResult device_name(uint32_t device_id, std::string &name) override {
        if (device_id == DEFAULT_DEVICE) {
            name = DEFAULT_PRODUCT;
            return PlatformResult::ok;
        }
        const std::vector<AlsaPlaybackDevice> devices = playback_devices();
        // With two devices, ids 0 and 1 pass and 2 is refused; without the library the list is
        // empty and every number is refused.
        if (device_id >= devices.size()) {
            return PlatformResult::bad_device;
        }
        name = devices[device_id].product;
        return PlatformResult::ok;
    }

    PlatformResult open(uint32_t device_id, const PcmFormat &format, std::unique_ptr<WaveDevice> &device) override {
        // This test also loads alsa_, which everything below dereferences or passes on.
        if (alsa() == nullptr) {
            return device_id == DEFAULT_DEVICE ? PlatformResult::no_driver : PlatformResult::bad_device;
        }
        std::string pcm_name = ALSA_DEFAULT_PCM;
        if (device_id == DEFAULT_DEVICE) {
            const PlatformResult native = open_on_server(default_route(), format, volume_of(device_id), device);
            // Only not_supported falls through to ALSA; any other failure on the server is final.
            if (native != PlatformResult::not_supported) {
                return native;
            }
        } else {
            const std::vector<AlsaPlaybackDevice> devices = playback_devices();
            if (device_id >= devices.size()) {
                return PlatformResult::bad_device;
            }
            pcm_name = devices[device_id].pcm_name;
        }
        return AlsaWaveDevice::open(alsa_, pcm_name, device_id == DEFAULT_DEVICE, format, volume_of(device_id), device);
    }

    PlatformResult open_named(const std::string &name, const PcmFormat &format,
                              std::unique_ptr<WaveDevice> &device) override {
        if (alsa() == nullptr) {
            return PlatformResult::bad_device;
        }
        // The false makes a missing PCM come back as bad_device, not no_driver, and the server is
        // tried only on bad_device. A busy PCM is reported as it is.
        const PlatformResult result = AlsaWaveDevice::open(alsa_, name, false, format, volume_of(name), device);
        if (result != PlatformResult::bad_device) {
            return result;
        }
        // No ALSA PCM of that name: a sink or node of the default device's server.
        ServerRoute route = default_route();
        // The route is a copy, so the sink does not leak into the cached default route.
        route.sink = name;
        const PlatformResult native = open_on_server(route, format, volume_of(name), device);
        // With no server to try, the caller gets ALSA's bad_device.
        return native == PlatformResult::not_supported ? result : native;
    }

    PlatformResult open_mixer(WaveDevice &device, std::unique_ptr<MixerDevice> &mixer) override {
        if (alsa() == nullptr) {
            return PlatformResult::bad_device;
        }
        // A stream on a sound server has the default mixer: ALSA's, which is the server's.
        auto *alsa_device = dynamic_cast<AlsaWaveDevice *>(&device);
        // The cast gives null for a server's stream, which then asks for the mixer of card -1.
        return AlsaMixer::open(alsa_, alsa_mixer_name(alsa_device != nullptr ? alsa_device->card() : -1), mixer);
    }

    // Returns early when a signal handler runs, so that a stop signal ends a wait.
    void sleep(uint32_t milliseconds) override {
        // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a nanosecond part of a whole
        // second or more.
        const timespec span{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
        nanosleep(&span, nullptr);
    }

private:
    // The library, opened on first use; nullptr when it cannot be.
    const AlsaLibrary *alsa() {
        // A failed load is remembered, so later calls do not search for the library again.
        if (alsa_ == nullptr && !load_failed_) {
            alsa_ = AlsaLibrary::load(library_name_.c_str());
            load_failed_ = alsa_ == nullptr;
        }
        return alsa_.get();
    }

    // Read once: the configuration does not change while the program runs.
    const ServerRoute &default_route() {
        // Callers must have seen alsa() succeed, since alsa_ is not checked here.
        if (!default_route_) {
            default_route_ = alsa_default_route(*alsa_);
        }
        return *default_route_;
    }

    // not_supported when the route leads to no server or its client library is missing.
    static PlatformResult open_on_server(const ServerRoute &route, const PcmFormat &format, SharedVolume volume,
                                         std::unique_ptr<WaveDevice> &device) {
        switch (route.server) {
        case ServerRoute::Server::pulse: return open_pulse_wave_device(route, format, std::move(volume), device);
        case ServerRoute::Server::pipewire: return open_pipewire_wave_device(route, format, std::move(volume), device);
        case ServerRoute::Server::none: break;
        }
        return PlatformResult::not_supported;
    }

    // None without the library.
    std::vector<AlsaPlaybackDevice> playback_devices() {
        return alsa() == nullptr ? std::vector<AlsaPlaybackDevice>{} : list_alsa_playback_devices(*alsa_);
    }

    // Each device keeps its volume from one open to the next, as a sound card would.
    SharedVolume volume_of(uint32_t device_id) { return volume_of(volumes_, device_id); }
    SharedVolume volume_of(const std::string &name) { return volume_of(named_volumes_, name); }

    // A new key starts as a null pointer and gets a full volume once. Later opens with that key
    // receive the same atomic, so two streams open at once share one level, and a level set before
    // a close is still there afterwards.
    template <typename Key> SharedVolume volume_of(std::map<Key, SharedVolume> &volumes, const Key &key) {
        SharedVolume &volume = volumes[key];
        if (volume == nullptr) {
            volume = std::make_shared<std::atomic<uint32_t>>(FULL_VOLUME);
        }
        return volume;
    }

    std::string library_name_;
    // Wave devices and mixers hold their own share, so the library outlives this object while one
    // of them is open.
    SharedAlsaLibrary alsa_;
    bool load_failed_ = false;
    std::optional<ServerRoute> default_route_;
    std::map<uint32_t, SharedVolume> volumes_;
    // Kept apart from the numbered volumes: a device opened both by number and by name has two
    // independent levels.
    std::map<std::string, SharedVolume> named_volumes_;
};

} // namespace

std::unique_ptr<SoundSystem> make_alsa_sound_system() { return make_alsa_sound_system(ALSA_LIBRARY_NAME); }

// A library name that cannot be loaded still yields an object; the failure first shows when a
// device is opened or listed.
std::unique_ptr<SoundSystem> make_alsa_sound_system(std::string library_name) {
    return std::make_unique<AlsaSoundSystem>(std::move(library_name));
}

} // namespace sotto::platform
