// A queued sound device on a PipeWire stream. PipeWire pulls: once per graph cycle its
// data thread asks for audio, which this device converts (playback rate, volume) from
// the queued buffers straight into the stream's buffer, silence filling whatever the
// queue lacks; the graph plays that buffer in the cycle after. A buffer is done once
// its last frame has been presented (what was handed over before the cycle now
// playing, less the device's delay), checked at each cycle. A stop hands the next cycle
// a short fall to silence made from the audio that would have followed, so that the
// stop does not click, and waits for the cycle after, which plays it, where those come
// soon enough for the program to end in a few milliseconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/buffer_return.h"
#include "platform/pipewire/pipewire_connection.h"
#include "platform/queued_buffer.h"
#include "platform/ring_queue.h"
#include "platform/shared_volume.h"
#include "platform/wave_device.h"

namespace sotto::platform {

class PipewireStreamDevice final : public WaveDevice {
public:
    // A stream on `connection` to the node `target` (empty: the server's choice); it is
    // connected when the first buffer is written, in the format then in use.
    static PlatformResult open(std::unique_ptr<PipewireConnection> connection, const std::string &target,
                               const PcmFormat &format, SharedVolume volume, std::unique_ptr<WaveDevice> &device);
    ~PipewireStreamDevice() override;
    PipewireStreamDevice(const PipewireStreamDevice &) = delete;
    PipewireStreamDevice &operator=(const PipewireStreamDevice &) = delete;

    PlatformResult prepare(WaveHeader &header) override;
    PlatformResult unprepare(WaveHeader &header) override;
    PlatformResult write(WaveHeader &header) override;
    PlatformResult reset() override;
    PlatformResult pause() override;
    PlatformResult restart() override;
    PlatformResult position(uint32_t &frames) override;
    PlatformResult wait(const WaveHeader &header, uint32_t timeout_ms) override;
    void play_out() override {} // the stream plays every frame it is given, silence after
    PlatformResult volume(uint32_t &word) override;
    PlatformResult set_volume(uint32_t word) override;
    PlatformResult set_playback_rate(uint32_t rate) override;
    void name_stream(const std::string &media_name) override;
    PlatformResult reformat(const PcmFormat &format) override;

private:
    PipewireStreamDevice(std::unique_ptr<PipewireConnection> connection, const PcmFormat &format, SharedVolume volume);

    static void on_process(void *data);
    static void on_rename_due(void *data, uint64_t count);
    static void on_core_error(void *data, uint32_t id, int sequence, int result, const char *message);
    static void on_state_changed(void *data, pw_stream_state old, pw_stream_state state, const char *error);
    bool make_stream(const std::string &target);
    bool connect_stream();
    void disconnect_stream();
    void fill(int16_t *out, std::size_t frames);
    std::size_t fill_from_queue(int16_t *out, std::size_t frames);
    void measure_presented(const pw_time &time);
    void complete_presented();
    void make_stop_ramp();
    void await_stop_ramp(std::unique_lock<std::mutex> &lock);
    void rename_now(const std::string &media_name);
    void note_start(const QueuedBuffer &buffer);
    void fail();
    void release_all();

    std::unique_ptr<PipewireConnection> connection_;
    const PipewireLibrary &pw_;
    pw_stream *stream_ = nullptr;
    spa_hook stream_listener_{};
    spa_hook core_listener_{};
    bool connected_ = false; // caller's thread only
    bool paused_ = false;    // caller's thread only
    SharedVolume volume_;
    std::atomic<uint32_t> rate_{NORMAL_RATE};
    BufferReturn returned_;

    // Shared by the caller's thread and libpipewire's threads.
    std::mutex mutex_;
    PcmFormat format_;
    bool broken_ = false;
    const WaveHeader *awaited_ = nullptr;
    RingQueue<QueuedBuffer> queued_;    // not yet fully handed to the stream
    RingQueue<QueuedBuffer> in_flight_; // handed over, not yet presented
    uint64_t handed_ = 0;               // stream frames handed over, silence included
    uint64_t last_handed_ = 0;          // at the last cycle
    uint64_t presented_ = 0;            // stream frames the device has presented
    uint64_t source_completed_ = 0;     // frames of the buffers done since the last reset
    // A stream is renamed when its first buffer plays, not when it is queued behind the
    // one still playing: libpipewire's loop runs the rename once the data thread asks.
    struct Rename {
        const WaveHeader *first = nullptr; // the stream's first buffer
        std::string media_name;
    };
    spa_source *rename_event_ = nullptr;
    bool rename_at_write_ = false; // the next buffer written starts `next_name_`
    std::string next_name_;
    RingQueue<Rename> renames_;   // waiting for their first buffer to play
    std::size_t renames_due_ = 0; // at the front of renames_
    bool rename_signalled_ = false;
    std::vector<int16_t> ramp_;   // the fall a cycle plays after a stop
    std::size_t ramp_frames_ = 0; // frames of ramp_ still to hand over
    uint64_t cycles_ = 0;
    std::size_t cycle_frames_ = 0; // of the last cycle
    std::condition_variable cycle_ran_;
    std::chrono::steady_clock::time_point next_cycle_; // when the graph's next cycle is due
};

} // namespace sotto::platform
