// A scriptable sound system for tests. Devices play on a virtual clock that only the
// system's `sleep` advances: each queued buffer completes once the device has played
// its frames at the open sample rate, so buffer, pause, flush, delay and volume
// behaviour can be checked deterministically and in no real time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound_system.h"

namespace sotto::platform {

struct FakeMixerScript {
    PlatformResult open_result = PlatformResult::ok;
    PlatformResult caps_result = PlatformResult::ok;
    MixerCaps caps{0, 0, 0x0102, "Fake Mixer", 1};
    bool has_speakers = true;
    MixerLine speakers{7, MixerComponent::speakers, "Speakers", 2, 1};
    bool has_volume_control = true;
    MixerControl volume_control{3, MixerControlType::volume, "Speaker Volume", 0, 65535, 65535};
    int32_t value = 0; // the control's current value
    bool read_fails = false;
};

struct FakeDeviceScript {
    std::string name;
    // Answers to the next opens, in order; once used up every open succeeds.
    std::deque<PlatformResult> open_results;
    uint32_t volume = FULL_VOLUME; // kept across opens, like a real device's setting
    bool volume_readable = true;
    FakeMixerScript mixer;
};

// What the open device is doing.
struct FakePlayback {
    bool open = false;
    uint32_t device_id = 0;
    PcmFormat format;
    bool paused = false;
    uint32_t playback_rate = 0;
    uint32_t position = 0; // frames played since open or reset
    std::deque<WaveHeader *> queue;
    uint32_t front_frames_played = 0;
    uint64_t credit = 0; // frames x 1000 carried over between sleeps
};

class FakeSoundWorld {
public:
    FakeSoundWorld();

    // Script.
    std::vector<FakeDeviceScript> devices;         // device numbers 0 to size - 1
    FakeDeviceScript default_device;               // DEFAULT_DEVICE
    std::map<std::string, uint32_t> device_names;  // names open_named knows, each of a device number
    bool stalled = false;                          // the open device plays nothing
    bool lost = false;                             // the open device has failed for good
    std::function<void(uint64_t now_ms)> on_sleep; // called after each sleep
    // Called after each millisecond a device wait lets pass; a hook that sets
    // `signal_delivered` ends the wait as a signal handler would.
    std::function<void(uint64_t now_ms)> on_wait;
    bool signal_delivered = false;

    // Observations.
    uint64_t now_ms = 0;
    std::vector<uint32_t> sleeps;
    std::vector<uint32_t> waits; // the milliseconds each device wait let pass
    // Device and mixer calls in order, for example "open default 44100 2", "reset",
    // "set_volume 0x7fff7fff", "mixer set 32767". Prepare, unprepare and write are
    // counted instead.
    std::vector<std::string> events;
    uint32_t prepares = 0;
    uint32_t unprepares = 0;
    uint32_t writes = 0;
    std::vector<uint8_t> played;           // the bytes of every buffer played to its end, in order
    std::vector<std::string> faults;       // misuse the device noticed
    std::vector<std::string> stream_names; // what the open devices were told to call their stream
    FakePlayback playback;

    FakeDeviceScript *script(uint32_t device_id);
    uint32_t slept_ms(uint32_t duration) const; // total of the sleeps of this length
    void sleep(uint32_t milliseconds);
    // Lets time pass on the virtual clock without counting it as a sleep.
    void advance(uint32_t milliseconds);
    // Marks every queued buffer done without playing it.
    void release_queue();
    void fault(std::string what) { faults.push_back(std::move(what)); }
    void log(std::string what) { events.push_back(std::move(what)); }

private:
    void play(uint32_t milliseconds);
};

// A sound system on the world; the world must outlive it and its devices.
std::unique_ptr<SoundSystem> make_fake_sound_system(FakeSoundWorld &world);

std::string fake_device_label(uint32_t device_id);

} // namespace sotto::platform
