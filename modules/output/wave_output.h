// The wave device output: plays PCM on a sound device through a ring of 48 device
// buffers that the codec decodes into directly, blocking until the device gives a
// buffer back. It keeps the device's volume and balance, pauses and resumes, tells how
// much queued audio is still to be played, follows the engine property
// "OUTPUT.WAVE.PLAYBACK-RATE" and keeps a master volume through the device's mixer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "modules/output/mixer_control.h"
#include "platform/sound_system.h"
#include "sotto/engine.h"

namespace sotto {

inline constexpr char PLAYBACK_RATE_PROPERTY[] = "OUTPUT.WAVE.PLAYBACK-RATE";

class WaveOutput {
public:
    static constexpr std::size_t BUFFER_COUNT = 48;
    static constexpr uint32_t CAPABILITIES = 0x7FFFFF;
    // How many buffers a full ring waits to have free before the decoder goes on.
    static constexpr std::size_t REFILL_BATCH = 8;

    // `engine` may be null (no reports, no playback-rate watcher). A `device_name` that
    // is not empty chooses the device by the sound system's own name for it instead of
    // by `device_id`.
    WaveOutput(std::unique_ptr<platform::SoundSystem> system, uint32_t device_id, ModuleEntry *entry, Engine *engine,
               std::string device_name = {});
    ~WaveOutput();
    WaveOutput(const WaveOutput &) = delete;
    WaveOutput &operator=(const WaveOutput &) = delete;

    int32_t open();
    int32_t close();
    int32_t write(const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels);
    void *get_buffer(uint32_t min_bytes);
    int32_t control(const OutputControl *record, uint32_t mask);
    int32_t inquire(OutputControl *record, uint32_t mask);
    int32_t delay(uint32_t &milliseconds);
    uint32_t capabilities() const { return capabilities_; }

    // What the playback-rate watcher calls: `rate` is null when the property goes away.
    void playback_rate_changed(const int32_t *rate);

    uint32_t device_id() const { return device_id_; }
    bool device_open() const { return device_ != nullptr; }
    uint32_t frames_written() const { return frames_written_; }
    uint32_t volume_word() const { return volume_; }
    float balance() const { return balance_; }
    bool muted() const { return muted_; }
    bool paused() const { return paused_; }
    uint32_t next_buffer() const { return next_header_; }

private:
    struct DeviceBuffer {
        platform::WaveHeader header;
        std::unique_ptr<uint8_t[]> memory;
    };

    int32_t open_device(uint32_t sample_rate, uint32_t channels);
    platform::PlatformResult open_chosen_device(const platform::PcmFormat &format);
    void close_device();
    void release_device();
    bool awaiting(const platform::WaveHeader &header) const;
    void await(const platform::WaveHeader &header);
    void wait_for(DeviceBuffer &buffer);
    void wait_for_batch();
    uint32_t wait_limit_ms();
    bool interrupted() const;
    void device_failed();
    void drain();
    void flush();
    void unprepare(DeviceBuffer &buffer);
    void set_device_volume(uint32_t word);
    void apply_volume(const OutputControl &record, uint32_t mask);
    void report(const char *category, const char *message) const;
    void name_playing_stream();
    void watch_playback_rate();
    MasterVolume &master_volume();

    ModuleEntry *entry_;
    Engine *engine_;
    std::unique_ptr<platform::SoundSystem> system_;
    uint32_t device_id_;
    std::string device_name_;
    // Declared before the device so that a device still holding buffers goes first.
    std::array<DeviceBuffer, BUFFER_COUNT> buffers_{};
    std::unique_ptr<platform::WaveDevice> device_;
    std::string named_stream_; // the input name the open device was last told of
    MasterVolume mixer_;
    bool mixer_searched_ = false; // since the last open
    uint32_t next_header_ = 0;
    uint32_t frames_written_ = 0;
    uint32_t sample_rate_ = 0;
    uint32_t channels_ = 0;
    float balance_ = 0.5f;
    uint32_t volume_ = 0;
    bool muted_ = false;
    bool paused_ = false;
    bool device_lost_ = false; // reported once per open
    uint32_t playback_rate_ = platform::NORMAL_RATE;
    uint32_t capabilities_ = CAPABILITIES;
    PropertyWatcher *rate_watch_ = nullptr;
};

} // namespace sotto
