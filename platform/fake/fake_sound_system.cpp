/*
 * A scripted sound system in memory: devices, mixers, time and failures come from a FakeSoundWorld
 * that the caller owns, and what is done to them is recorded there. Opening a device checks its
 * script, then fills the world's single playback state, which the device's own methods work on
 * until its destructor replaces it. A written buffer waits in that state's queue, and time moves
 * on while a caller waits for it. Mixers are reached through an open device and work on that
 * device's script. The world must outlive the system, devices and mixers, as they keep references
 * to it.
 */
#include <cstdio>

#include "platform/fake/fake_sound_world.h"

namespace sotto::platform {

namespace {

// Zero-padded to eight digits, so 0x8000 logs as 0x00008000. That takes 11 bytes with the
// terminator, within the 16 of the buffer.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Holds no playback state of its own: queue, position, pause and rate are in world_.playback,
// where whoever holds the world can inspect or change them while the device is open.
class FakeWaveDevice final : public WaveDevice {
public:
    FakeWaveDevice(FakeSoundWorld &world, uint32_t device_id) : world_(world), device_id_(device_id) {}

    ~FakeWaveDevice() override {
        // Looked at before the state is replaced, which would drop the queue and with it the
        // evidence.
        if (!playback().queue.empty()) {
            world_.fault("closed with buffers queued");
        }
        playback() = FakePlayback{};
        world_.log("close");
    }

    uint32_t device_id() const { return device_id_; }

    PlatformResult prepare(WaveHeader &header) override {
        ++world_.prepares;
        // A refused header stays without HEADER_PREPARED, so writing it anyway is recorded as a
        // fault. The call has been counted by then, as refused calls are in unprepare and write
        // too.
        if (header.data == nullptr || header.length == 0) {
            return PlatformResult::failed;
        }
        header.set(HEADER_PREPARED);
        return PlatformResult::ok;
    }

    PlatformResult unprepare(WaveHeader &header) override {
        ++world_.unprepares;
        // A queued header keeps its prepared flag, since the queue still points at it. One that
        // was never prepared passes as ok.
        if (header.has(HEADER_QUEUED)) {
            world_.fault("unprepare of a queued buffer");
            return PlatformResult::still_playing;
        }
        header.clear(HEADER_PREPARED);
        return PlatformResult::ok;
    }

    PlatformResult write(WaveHeader &header) override {
        ++world_.writes;
        // Misuse is checked before the lost device, so it is recorded even when the write would
        // have failed anyway. Each refusal leaves the header's flags and the queue as they were.
        if (!header.has(HEADER_PREPARED)) {
            world_.fault("write of an unprepared buffer");
            return PlatformResult::not_prepared;
        }
        if (header.has(HEADER_QUEUED)) {
            world_.fault("write of a queued buffer");
            return PlatformResult::still_playing;
        }
        if (world_.lost) {
            return PlatformResult::device_lost;
        }
        // A reused header still carries HEADER_DONE from its last round; left set, it would end
        // the next wait at once. The queue stores the header's address, so the header must stay in
        // place until it is released.
        header.clear(HEADER_DONE);
        header.set(HEADER_QUEUED);
        playback().queue.push_back(&header);
        return PlatformResult::ok;
    }

    // Also ends a pause, but keeps the playback rate.
    PlatformResult reset() override {
        world_.log("reset");
        FakePlayback &p = playback();
        world_.release_queue();
        p.position = 0;
        p.paused = false;
        return PlatformResult::ok;
    }

    PlatformResult pause() override {
        world_.log("pause");
        playback().paused = true;
        return PlatformResult::ok;
    }

    PlatformResult restart() override {
        world_.log("restart");
        playback().paused = false;
        return PlatformResult::ok;
    }

    PlatformResult position(uint32_t &frames) override {
        // The position is filled in even when the result is device_lost.
        frames = playback().position;
        return world_.lost ? PlatformResult::device_lost : PlatformResult::ok;
    }

    // Lets the virtual clock run a millisecond at a time.
    PlatformResult wait(const WaveHeader &header, uint32_t timeout_ms) override {
        uint32_t waited = 0;
        PlatformResult result = PlatformResult::timed_out;
        for (;;) {
            // Loss is tested ahead of HEADER_DONE, so a lost device reports device_lost even for a
            // finished buffer.
            if (world_.lost) {
                world_.release_queue();
                result = PlatformResult::device_lost;
                break;
            }
            if (header.has(HEADER_DONE)) {
                result = PlatformResult::ok;
                break;
            }
            // Tested after the done flag, so a buffer that finishes in the last millisecond counts
            // as ok. With a timeout of 3, the clock advances three times and the fourth pass gives
            // timed_out; with 0, it does not advance at all.
            if (waited == timeout_ms) {
                break;
            }
            world_.advance(1);
            ++waited;
            if (world_.on_wait) {
                world_.on_wait(world_.now_ms);
            }
            // Read after the hook, so a signal raised by on_wait ends the wait in that same
            // millisecond, ahead of a buffer done in it. Clearing the flag makes one signal
            // interrupt one wait.
            if (world_.signal_delivered) {
                world_.signal_delivered = false;
                result = PlatformResult::interrupted;
                break;
            }
        }
        // Every outcome records the virtual milliseconds spent, 0 when the result was there at
        // once.
        world_.waits.push_back(waited);
        return result;
    }

    void play_out() override { world_.log("play_out"); }

    void name_stream(const std::string &media_name) override { world_.stream_names.push_back(media_name); }

    PlatformResult volume(uint32_t &word) override {
        // The volume lives in the device's script, not in the playback state, so it outlasts a
        // close. volume_readable blocks reading but not setting.
        FakeDeviceScript &s = script();
        if (!s.volume_readable) {
            return PlatformResult::not_supported;
        }
        word = s.volume;
        return PlatformResult::ok;
    }

    PlatformResult set_volume(uint32_t word) override {
        world_.log("set_volume " + hex(word));
        script().volume = word;
        return PlatformResult::ok;
    }

    PlatformResult set_playback_rate(uint32_t rate) override {
        world_.log("set_rate " + hex(rate));
        playback().playback_rate = rate;
        return PlatformResult::ok;
    }

private:
    FakePlayback &playback() { return world_.playback; }
    // Dereferenced unchecked: open refuses an id without a script, so the script must stay in the
    // world while the device lives.
    FakeDeviceScript &script() { return *world_.script(device_id_); }

    FakeSoundWorld &world_;
    uint32_t device_id_;
};

// Works on the script by reference, so a value set here is still there for the next mixer opened
// on the same device.
class FakeMixer final : public MixerDevice {
public:
    FakeMixer(FakeSoundWorld &world, FakeMixerScript &script) : world_(world), script_(script) {}
    ~FakeMixer() override { world_.log("mixer close"); }

    PlatformResult caps(MixerCaps &caps) override {
        if (script_.caps_result == PlatformResult::ok) {
            caps = script_.caps;
        }
        return script_.caps_result;
    }

    PlatformResult line_info(MixerComponent component, MixerLine &line) override {
        if (component != MixerComponent::speakers || !script_.has_speakers) {
            return PlatformResult::no_such_line;
        }
        line = script_.speakers;
        return PlatformResult::ok;
    }

    PlatformResult line_control(uint32_t line_id, MixerControlType type, MixerControl &control) override {
        if (line_id != script_.speakers.line_id || type != MixerControlType::volume || !script_.has_volume_control) {
            return PlatformResult::no_such_control;
        }
        control = script_.volume_control;
        return PlatformResult::ok;
    }

    PlatformResult control_value(uint32_t control_id, int32_t &value) override {
        // read_fails affects reading alone; set_control_value still succeeds.
        if (control_id != script_.volume_control.control_id || script_.read_fails) {
            return PlatformResult::no_such_control;
        }
        value = script_.value;
        return PlatformResult::ok;
    }

    PlatformResult set_control_value(uint32_t control_id, int32_t value) override {
        // Logged before the id is checked, so refused attempts appear in the log too.
        world_.log("mixer set " + std::to_string(value));
        if (control_id != script_.volume_control.control_id) {
            return PlatformResult::no_such_control;
        }
        script_.value = value;
        return PlatformResult::ok;
    }

private:
    FakeSoundWorld &world_;
    FakeMixerScript &script_;
};

class FakeSoundSystem final : public SoundSystem {
public:
    explicit FakeSoundSystem(FakeSoundWorld &world) : world_(world) {}

    uint32_t device_count() override { return static_cast<uint32_t>(world_.devices.size()); }

    PlatformResult device_name(uint32_t device_id, std::string &name) override {
        FakeDeviceScript *script = world_.script(device_id);
        if (script == nullptr) {
            return PlatformResult::bad_device;
        }
        name = script->name;
        return PlatformResult::ok;
    }

    PlatformResult open(uint32_t device_id, const PcmFormat &format, std::unique_ptr<WaveDevice> &device) override {
        world_.log("open " + fake_device_label(device_id) + " " + std::to_string(format.sample_rate) + " " +
                   std::to_string(format.channels));
        FakeDeviceScript *script = world_.script(device_id);
        if (script == nullptr) {
            return PlatformResult::bad_device;
        }
        // Each open of a known device uses up one scripted result. A failure is returned at once,
        // while ok just lets the usual checks go on: with device_lost then ok queued, the first
        // open fails and the second can still end in already_allocated or bad_format.
        if (!script->open_results.empty()) {
            const PlatformResult result = script->open_results.front();
            script->open_results.pop_front();
            if (result != PlatformResult::ok) {
                return result;
            }
        }
        if (world_.playback.open) {
            return PlatformResult::already_allocated;
        }
        if (format.sample_rate == 0 || format.channels == 0) {
            return PlatformResult::bad_format;
        }
        world_.playback = FakePlayback{};
        world_.playback.open = true;
        world_.playback.device_id = device_id;
        world_.playback.format = format;
        device = std::make_unique<FakeWaveDevice>(world_, device_id);
        return PlatformResult::ok;
    }

    // A known name opens the device it names, as open does.
    PlatformResult open_named(const std::string &name, const PcmFormat &format,
                              std::unique_ptr<WaveDevice> &device) override {
        // A known name leaves two log entries, this one and the one from open; an unknown name
        // leaves just this one.
        world_.log("open_named " + name);
        const auto known = world_.device_names.find(name);
        return known == world_.device_names.end() ? PlatformResult::bad_device : open(known->second, format, device);
    }

    PlatformResult open_mixer(WaveDevice &device, std::unique_ptr<MixerDevice> &mixer) override {
        // A device of another implementation has no script here and is turned away.
        auto *fake = dynamic_cast<FakeWaveDevice *>(&device);
        if (fake == nullptr) {
            return PlatformResult::bad_device;
        }
        FakeMixerScript &script = world_.script(fake->device_id())->mixer;
        if (script.open_result != PlatformResult::ok) {
            return script.open_result;
        }
        world_.log("mixer open");
        mixer = std::make_unique<FakeMixer>(world_, script);
        return PlatformResult::ok;
    }

    void sleep(uint32_t milliseconds) override { world_.sleep(milliseconds); }
    // Time is the world's now_ms, the value the wait hook is given, not the system's clock.
    uint64_t monotonic_ms() override { return world_.now_ms; }

private:
    FakeSoundWorld &world_;
};

} // namespace

std::unique_ptr<SoundSystem> make_fake_sound_system(FakeSoundWorld &world) {
    return std::make_unique<FakeSoundSystem>(world);
}

} // namespace sotto::platform
