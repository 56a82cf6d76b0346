// An ALSA playback device that works like a queued sound device: buffers are queued in
// order and a playback thread of its own feeds them to the PCM, applying volume and
// playback rate in software. A buffer is done only once ALSA reports its last frame
// played (the buffer that ends the audio, once every measure ALSA gives says so), so
// that waiting for every buffer before closing loses nothing at the end.
//
// The thread never blocks in ALSA: the PCM is non-blocking and the thread sleeps in
// poll on the PCM's descriptors and a wake-up descriptor, woken once per period while
// it writes, so that a reset (a stop) is served at once whatever the PCM is doing.
// Asked to play out, it plays the end of the audio through: a PCM of the kernel or a
// plain plugin is drained; a sound server's plugin (which may hold back a last partial
// quantum for as long as nothing follows it, and whose drain cannot be cut short) gets
// silence behind the audio until the audio's last frame has surely played, and is then
// stopped.
#pragma once

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/alsa/alsa_library.h"
#include "platform/alsa/played_position.h"
#include "platform/recent_frames.h"
#include "platform/buffer_return.h"
#include "platform/queued_buffer.h"
#include "platform/ring_queue.h"
#include "platform/sample_transform.h"
#include "platform/shared_volume.h"
#include "platform/wave_device.h"

namespace sotto::platform {

class AlsaWaveDevice final : public WaveDevice {
public:
    // `is_default` tells a missing default device (no driver) from a missing numbered
    // one (bad device).
    static PlatformResult open(SharedAlsaLibrary alsa, const std::string &pcm_name, bool is_default,
                               const PcmFormat &format, SharedVolume volume, std::unique_ptr<WaveDevice> &device);
    ~AlsaWaveDevice() override;
    AlsaWaveDevice(const AlsaWaveDevice &) = delete;
    AlsaWaveDevice &operator=(const AlsaWaveDevice &) = delete;

    // The sound card behind the PCM, or -1.
    int card() const { return card_; }

    PlatformResult prepare(WaveHeader &header) override;
    PlatformResult unprepare(WaveHeader &header) override;
    PlatformResult write(WaveHeader &header) override;
    PlatformResult reset() override;
    PlatformResult pause() override;
    PlatformResult restart() override;
    PlatformResult position(uint32_t &frames) override;
    PlatformResult wait(const WaveHeader &header, uint32_t timeout_ms) override;
    void play_out() override;
    PlatformResult volume(uint32_t &word) override;
    PlatformResult set_volume(uint32_t word) override;
    PlatformResult set_playback_rate(uint32_t rate) override;
    PlatformResult reformat(const PcmFormat &format) override;

private:
    enum class Request { none, reset, pause, restart, reformat, quit };

    // One queued buffer. Device frames count what was written to ALSA since the last
    // reset; the source position maps them back to the buffer's own frames.
    using Job = QueuedBuffer;

    struct WriteOutcome {
        std::size_t written = 0;
        bool underrun = false;
        std::size_t written_before_underrun = 0;
        bool failed = false;
    };

    AlsaWaveDevice(SharedAlsaLibrary alsa, snd_pcm_t *pcm, const PcmFormat &format, SharedVolume volume, int card,
                   int wake_fd);

    void start_thread();
    PlatformResult ask(Request request);
    void notify();
    void run();
    void serve(Request request);
    bool configure();
    void sleep(std::unique_lock<std::mutex> &lock, bool on_pcm, int timeout_ms);
    snd_pcm_sframes_t room();
    void write_chunk(std::unique_lock<std::mutex> &lock, std::size_t room_frames);
    WriteOutcome write_frames(const int16_t *samples, std::size_t frames);
    void update_played();
    void measure_room(snd_pcm_sframes_t free_frames);
    uint64_t played_for(const Job &job) const;
    void complete_played();
    void play_out_written(std::unique_lock<std::mutex> &lock);
    void pad_with_silence(std::unique_lock<std::mutex> &lock);
    void drain_written(std::unique_lock<std::mutex> &lock);
    void finish_drain();
    void stop_and_complete();
    void fade_before_stop();
    void stop_pcm();
    void fail();
    void start_if_stopped();
    void pause_output();
    void restart_output();
    void rewind();
    void release_all();
    uint64_t played_source_frames() const;

    SharedAlsaLibrary alsa_;
    snd_pcm_t *pcm_;
    PcmFormat format_;
    SharedVolume volume_;
    std::atomic<uint32_t> rate_{NORMAL_RATE};
    int card_;
    BufferReturn returned_; // signalled by the thread whenever it marks the awaited buffer done
    int wake_fd_;           // an eventfd that wakes the thread: work or a request arrived
    // Set up by configure() for the format in use.
    bool can_pause_ = false;
    bool server_plugin_ = false; // played out with silence behind the audio, not drained
    bool configured_ = false;    // the PCM is set up for format_
    uint64_t period_frames_ = 0;
    uint64_t buffer_frames_ = 0;
    std::vector<pollfd> poll_fds_; // the PCM's descriptors, then wake_fd_
    PcmFormat requested_format_;
    PlatformResult reformat_result_ = PlatformResult::ok;

    std::mutex mutex_;
    std::condition_variable answered_; // the caller: the request was served
    Request request_ = Request::none;
    bool paused_ = false;
    bool broken_ = false; // the PCM failed: buffers are returned unplayed
    bool playing_out_ = false;
    const WaveHeader *awaited_ = nullptr; // the header a wait() is blocked on, if any
    RingQueue<Job> jobs_;                 // not yet fully written; the front one may be partly
    RingQueue<Job> in_flight_;            // written, not yet played
    uint64_t device_written_ = 0;         // including silence written behind the audio
    uint64_t audio_end_ = 0;              // device frame just after the last frame of audio written
    PlayedPosition played_;
    uint64_t source_completed_ = 0; // frames of the buffers already done
    std::vector<int16_t> scratch_;
    RecentFrames recent_;                 // the last buffer's worth of frames written, for a fade at a stop
    std::vector<uint64_t> finished_ends_; // kept to avoid allocating per write
    std::thread thread_;                  // last: starts once everything above is ready
};

} // namespace sotto::platform
