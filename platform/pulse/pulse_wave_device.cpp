#include "platform/pulse/pulse_wave_device.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/buffer_return.h"
#include "platform/fade_out.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/queued_buffer.h"
#include "platform/recent_frames.h"
#include "platform/ring_queue.h"
#include "platform/sample_transform.h"
#include "platform/stream_naming.h"

namespace sotto::platform {

namespace {

// The server's buffer for the stream, and how much room it asks to fill at a time: as
// aplay's buffer and period, so the process wakes as seldom as aplay does.
constexpr uint64_t BUFFER_MS = 500;
constexpr uint64_t REQUEST_MS = 125;
// The most audio converted into one write.
constexpr std::size_t CHUNK_FRAMES = 16384;
// How long a stop may wait for its fall to silence to be taken by the sink before it
// drops the rest: a stop must end the run within a few milliseconds. A sink that takes
// audio back plays the fall at once; one that takes audio in large blocks only (a null
// sink without rewinds, a PipeWire graph of a long quantum) may take it after this, and
// the drop then cuts it short.
constexpr uint64_t STOP_WAIT_LIMIT_US = 6000;
// How long the server may take to make a stream before it counts as busy.
constexpr auto STREAM_ANSWER_LIMIT = std::chrono::milliseconds(500);
// How often a stop asks the server whether its sink has taken the fall.
constexpr uint64_t STOP_POLL_US = 1000;

void sleep_us(uint64_t microseconds) {
    const timespec span{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    nanosleep(&span, nullptr);
}

class PulseWaveDevice final : public WaveDevice {
public:
    PulseWaveDevice(std::unique_ptr<PulseConnection> connection, const PcmFormat &format, SharedVolume volume,
                    std::string sink)
        : connection_(std::move(connection)), pulse_(connection_->pulse()), format_(format), volume_(std::move(volume)),
          sink_(std::move(sink)) {}

    ~PulseWaveDevice() override {
        {
            const PulseLock lock(*connection_);
            release_all();
            close_stream();
        }
        connection_.reset(); // stops the loop before the descriptor it signals goes
    }
    PulseWaveDevice(const PulseWaveDevice &) = delete;
    PulseWaveDevice &operator=(const PulseWaveDevice &) = delete;

    // False when the descriptor that wakes a waiting caller could not be made.
    bool returns_buffers() const { return returned_.valid(); }

    PlatformResult prepare(WaveHeader &header) override { return prepare_header(header); }
    PlatformResult unprepare(WaveHeader &header) override { return unprepare_header(header); }

    PlatformResult write(WaveHeader &header) override;
    PlatformResult reset() override;
    PlatformResult pause() override;
    PlatformResult restart() override;
    PlatformResult position(uint32_t &frames) override;
    PlatformResult wait(const WaveHeader &header, uint32_t timeout_ms) override;
    void play_out() override;
    PlatformResult volume(uint32_t &word) override {
        word = volume_->load();
        return PlatformResult::ok;
    }
    PlatformResult set_volume(uint32_t word) override {
        volume_->store(word);
        return PlatformResult::ok;
    }
    PlatformResult set_playback_rate(uint32_t rate) override {
        const PulseLock lock(*connection_);
        rate_ = rate == 0 ? NORMAL_RATE : rate;
        return PlatformResult::ok;
    }
    void name_stream(const std::string &media_name) override;
    PlatformResult reformat(const PcmFormat &format) override;

private:
    // Device frames count the stream's frames from its start, as the server's read and
    // write indexes do.
    struct Job : QueuedBuffer {
        bool names_stream = false; // the first buffer of a stream named by name_stream
        std::string media_name;
    };

    uint32_t frame_bytes() const { return 2 * format_.channels; }
    uint64_t ms_bytes(uint64_t ms) const { return format_.sample_rate * ms / 1000 * frame_bytes(); }

    // With the lock held: makes the stream for format_ and waits until the server has it.
    // Made when the first buffer is written, not at the open: a server that starts a new
    // stream on its next cycle then has audio for that cycle, and the stream has the
    // name of what it plays from the start.
    PlatformResult connect_stream();
    void close_stream();
    void feed();
    std::size_t convert(std::size_t capacity, std::vector<uint64_t> &ends);
    void drain_if_done_writing();
    void update_played();
    void show_name_playing(uint64_t played_frame);
    void complete_until(uint64_t played_frame, bool including_last);
    void fade_out_queued();
    bool read_position(uint64_t &read_frame, uint64_t &unheard_frames);
    void add_fall(uint64_t from, uint64_t at);
    void wait_until_read(uint64_t frame, std::chrono::steady_clock::time_point at_least,
                         std::chrono::steady_clock::time_point deadline);
    bool refresh_timing();
    void fail();
    void release_all();
    void signal_returned() { returned_.signal(); }
    uint64_t played_source_frames();

    static void on_state(pa_stream *, void *self) { static_cast<PulseWaveDevice *>(self)->stream_state_changed(); }
    static void on_writable(pa_stream *, size_t, void *self) { static_cast<PulseWaveDevice *>(self)->feed(); }
    static void on_timing(pa_stream *, void *self) { static_cast<PulseWaveDevice *>(self)->update_played(); }
    static void on_underflow(pa_stream *, void *self) { static_cast<PulseWaveDevice *>(self)->ran_dry(); }
    static void on_done(pa_stream *, int, void *self) { static_cast<PulseWaveDevice *>(self)->connection_->signal(); }
    static void on_drained(pa_stream *, int success, void *self) {
        static_cast<PulseWaveDevice *>(self)->drained(success != 0);
    }
    void show_name(const std::string &media_name);
    void stream_state_changed();
    void ran_dry();
    void drained(bool success);

    std::unique_ptr<PulseConnection> connection_;
    const PulseLibrary &pulse_;
    PcmFormat format_;
    SharedVolume volume_;
    std::string sink_;
    BufferReturn returned_;                            // signalled whenever the awaited buffer is done
    std::string media_name_ = STREAM_APPLICATION_NAME; // the name the server shows
    std::string next_media_name_;                      // for the next buffer queued, if any

    // Everything below is guarded by the loop's lock.
    pa_stream *stream_ = nullptr;
    uint32_t rate_ = NORMAL_RATE;
    bool paused_ = false;
    bool broken_ = false;
    bool playing_out_ = false;
    pa_operation *drain_ = nullptr;       // the drain asked for once everything was written
    const WaveHeader *awaited_ = nullptr; // the header a wait() is blocked on
    RingQueue<Job> jobs_;                 // not yet fully written; the front one may be partly
    RingQueue<Job> in_flight_;            // written, not yet played
    uint64_t written_ = 0;                // device frame at the stream's write index
    uint64_t source_completed_ = 0;       // frames of the buffers already done since then
    std::vector<int16_t> scratch_;
    std::vector<uint64_t> finished_ends_;
    // The last frames written, by device frame modulo its size: what the server still
    // holds, for the fall to silence of a stop.
    RecentFrames history_;      // what was written since the last reset, up to a second of it
    std::vector<int16_t> fall_; // the replacement a stop writes
};

PlatformResult PulseWaveDevice::connect_stream() {
    const pa_sample_spec sample_format{PA_SAMPLE_S16LE, format_.sample_rate, static_cast<uint8_t>(format_.channels)};
    pa_proplist *properties = pulse_.pa_proplist_new();
    if (properties == nullptr) {
        return PlatformResult::no_memory;
    }
    pulse_.pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, media_name_.c_str());
    stream_ = pulse_.pa_stream_new_with_proplist(connection_->context(), media_name_.c_str(), &sample_format, nullptr,
                                                 properties);
    pulse_.pa_proplist_free(properties);
    if (stream_ == nullptr) {
        return connection_->last_error();
    }
    pulse_.pa_stream_set_state_callback(stream_, on_state, this);
    pulse_.pa_stream_set_write_callback(stream_, on_writable, this);
    pulse_.pa_stream_set_latency_update_callback(stream_, on_timing, this);
    pulse_.pa_stream_set_underflow_callback(stream_, on_underflow, this);
    // Playback starts with the first frame written: the decoder keeps well ahead of the
    // server once it has begun.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(ms_bytes(BUFFER_MS));
    attributes.prebuf = frame_bytes();
    attributes.minreq = static_cast<uint32_t>(ms_bytes(REQUEST_MS));
    attributes.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      (paused_ ? PA_STREAM_START_CORKED : 0));
    if (pulse_.pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attributes, flags, nullptr,
                                          nullptr) < 0) {
        const PlatformResult result = connection_->last_error();
        close_stream();
        return result;
    }
    const PlatformResult answered =
        connection_->wait_until([&] { return pulse_.pa_stream_get_state(stream_) != PA_STREAM_CREATING; },
                                std::chrono::steady_clock::now() + STREAM_ANSWER_LIMIT);
    if (answered != PlatformResult::ok) {
        close_stream();
        return answered == PlatformResult::timed_out ? connection_->busy_or_gone() : answered;
    }
    if (pulse_.pa_stream_get_state(stream_) != PA_STREAM_READY) {
        const PlatformResult result = connection_->last_error();
        close_stream();
        return result == PlatformResult::device_lost ? PlatformResult::failed : result;
    }
    history_.reset(static_cast<std::size_t>(ms_bytes(BUFFER_MS * 2) / frame_bytes()), format_.channels);
    scratch_.assign(CHUNK_FRAMES * format_.channels, 0);
    written_ = 0;
    source_completed_ = 0;
    return PlatformResult::ok;
}

void PulseWaveDevice::close_stream() {
    if (stream_ == nullptr) {
        return;
    }
    if (drain_ != nullptr) {
        pulse_.pa_operation_cancel(drain_);
        pulse_.pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    pulse_.pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pulse_.pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pulse_.pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    pulse_.pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pulse_.pa_stream_disconnect(stream_);
    pulse_.pa_stream_unref(stream_);
    stream_ = nullptr;
}

PlatformResult PulseWaveDevice::write(WaveHeader &header) {
    if (const PlatformResult writable = check_writable(header); writable != PlatformResult::ok) {
        return writable;
    }
    const PulseLock lock(*connection_);
    if (broken_) {
        return PlatformResult::failed;
    }
    if (stream_ == nullptr && connect_stream() != PlatformResult::ok) {
        broken_ = true; // the server refused the stream
        return PlatformResult::device_lost;
    }
    Job job;
    static_cast<QueuedBuffer &>(job) = queue_header(header, format_.channels);
    if (!next_media_name_.empty()) {
        job.names_stream = true;
        job.media_name.swap(next_media_name_);
        next_media_name_.clear();
    }
    jobs_.push_back(job);
    playing_out_ = false;
    // Written at once while the stream has nothing to play (its start, or after it ran
    // dry) or has room for a whole request; otherwise the server's next request takes it.
    const std::size_t writable = pulse_.pa_stream_writable_size(stream_);
    if (in_flight_.empty() || (writable != static_cast<std::size_t>(-1) && writable >= ms_bytes(REQUEST_MS))) {
        feed();
    }
    return PlatformResult::ok;
}

// Writes queued buffers into the room the server has for them.
void PulseWaveDevice::feed() {
    if (stream_ == nullptr || broken_ || paused_) {
        return;
    }
    for (;;) {
        const std::size_t writable = pulse_.pa_stream_writable_size(stream_);
        if (writable == static_cast<std::size_t>(-1)) {
            fail();
            return;
        }
        const std::size_t room = std::min(writable / frame_bytes(), CHUNK_FRAMES);
        if (room == 0 || jobs_.empty()) {
            break;
        }
        std::vector<uint64_t> &ends = finished_ends_;
        ends.clear();
        const std::size_t frames = convert(room, ends);
        if (frames > 0 && pulse_.pa_stream_write(stream_, scratch_.data(), frames * frame_bytes(), nullptr, 0,
                                                 PA_SEEK_RELATIVE) < 0) {
            fail();
            return;
        }
        history_.append(scratch_.data(), frames);
        written_ += frames;
        hand_over_converted(jobs_, in_flight_, ends);
    }
    drain_if_done_writing();
    update_played();
}

// Converts as many queued buffers as `capacity` frames take into the scratch buffer;
// `ends` gets the device frame after each buffer that was used up.
std::size_t PulseWaveDevice::convert(std::size_t capacity, std::vector<uint64_t> &ends) {
    std::size_t frames = 0;
    const uint32_t volume = volume_->load();
    for (std::size_t next = 0; frames < capacity && next < jobs_.size(); ++next) {
        Job &job = jobs_[next];
        frames += job.convert_into(scratch_.data() + frames * format_.channels, capacity - frames, written_ + frames,
                                   format_.channels, rate_, volume);
        if (!job.converted()) {
            break; // the room is full
        }
        ends.push_back(written_ + frames);
    }
    return frames;
}

// Once play_out was asked for and everything is written, the server plays the stream out
// to its end (a last partial period included) and tells when it has.
void PulseWaveDevice::drain_if_done_writing() {
    if (!playing_out_ || !jobs_.empty() || in_flight_.empty() || drain_ != nullptr) {
        return;
    }
    drain_ = pulse_.pa_stream_drain(stream_, on_drained, this);
    if (drain_ == nullptr) {
        fail();
    }
}

void PulseWaveDevice::drained(bool success) {
    if (drain_ != nullptr) {
        pulse_.pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    if (!success) {
        return;
    }
    // Audio written after the drain was asked for has not necessarily played.
    if (jobs_.empty()) {
        complete_until(written_, true);
    }
}

// The stream ran dry: everything written has been played.
void PulseWaveDevice::ran_dry() {
    if (jobs_.empty()) {
        complete_until(written_, true);
    }
}

// Gives back the buffers the server's timing says have played. The one that ends the
// audio written so far waits for the drain (or for the stream to run dry): the timing
// is interpolated, and a caller may close the stream as soon as it has its last buffer.
void PulseWaveDevice::update_played() {
    if (stream_ == nullptr || in_flight_.empty()) {
        return;
    }
    pa_usec_t played_us = 0;
    if (pulse_.pa_stream_get_time(stream_, &played_us) < 0) {
        return;
    }
    const uint64_t played = scale_frames(played_us, format_.sample_rate, 1000000);
    complete_until(played, false);
    show_name_playing(played);
}

// Shows the name of the latest named stream whose first buffer has begun to play.
void PulseWaveDevice::show_name_playing(uint64_t played_frame) {
    const std::string *playing = nullptr;
    for (RingQueue<Job> *list : {&in_flight_, &jobs_}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            Job &job = (*list)[i];
            if (!job.started || job.device_start > played_frame) {
                break;
            }
            if (job.names_stream) {
                job.names_stream = false;
                playing = &job.media_name;
            }
        }
    }
    if (playing != nullptr) {
        show_name(*playing);
    }
}

void PulseWaveDevice::complete_until(uint64_t played_frame, bool including_last) {
    bool returned_awaited = false;
    while (!in_flight_.empty()) {
        const Job &job = in_flight_.front();
        const bool last = job.device_end >= written_;
        if (job.device_end > played_frame || (last && !including_last)) {
            break;
        }
        if (job.names_stream) {
            show_name(job.media_name); // played through before a look at the position saw it begin
        }
        WaveHeader *header = job.header;
        source_completed_ += job.frames;
        in_flight_.pop_front();
        give_back(*header);
        returned_awaited = returned_awaited || header == awaited_;
    }
    if (returned_awaited) {
        signal_returned();
    }
}

void PulseWaveDevice::stream_state_changed() {
    const pa_stream_state_t state = pulse_.pa_stream_get_state(stream_);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        fail();
    }
    connection_->signal();
}

void PulseWaveDevice::fail() {
    broken_ = true;
    release_all();
}

void PulseWaveDevice::release_all() {
    std::string unheard_name; // of the latest stream whose first buffer never played
    for (RingQueue<Job> *list : {&in_flight_, &jobs_}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].names_stream) {
                unheard_name = (*list)[i].media_name;
            }
            give_back(*(*list)[i].header);
        }
        list->clear();
    }
    // The next buffer queued (of that stream, or of one named after it) carries it on.
    if (next_media_name_.empty()) {
        next_media_name_ = unheard_name;
    }
    signal_returned();
}

// Asks the server where it reads now and waits for the answer; false when it fails.
bool PulseWaveDevice::refresh_timing() {
    pa_operation *update = pulse_.pa_stream_update_timing_info(stream_, on_done, this);
    if (update == nullptr) {
        return false;
    }
    // Only a stop asks: a server that does not answer within the stop's allowance is
    // not waited for.
    connection_->wait_until([&] { return broken_ || pulse_.pa_operation_get_state(update) != PA_OPERATION_RUNNING; },
                            std::chrono::steady_clock::now() + std::chrono::microseconds(STOP_WAIT_LIMIT_US));
    const bool done = pulse_.pa_operation_get_state(update) == PA_OPERATION_DONE;
    pulse_.pa_operation_cancel(update);
    pulse_.pa_operation_unref(update);
    return done && !broken_;
}

// Where the server reads next (the frame after the last one its sink has taken), and
// how much of what the sink took is still to be heard; false when it cannot tell.
bool PulseWaveDevice::read_position(uint64_t &read_frame, uint64_t &unheard_frames) {
    if (!refresh_timing()) {
        return false;
    }
    const pa_timing_info *timing = pulse_.pa_stream_get_timing_info(stream_);
    if (timing == nullptr || timing->read_index < 0) {
        return false;
    }
    read_frame = static_cast<uint64_t>(timing->read_index) / frame_bytes();
    unheard_frames = scale_frames(timing->sink_usec, format_.sample_rate, 1000000);
    return true;
}

// Adds to the replacement, at device frame `at`, the audio written there falling to
// silence.
void PulseWaveDevice::add_fall(uint64_t from, uint64_t at) {
    const std::size_t fall =
        static_cast<std::size_t>(std::min<uint64_t>(written_ - at, fade_out_frames(format_.sample_rate)));
    int16_t *out = fall_.data() + (at - from) * format_.channels;
    history_.copy_back(static_cast<std::size_t>(written_ - at), fall, out);
    fade_out(out, fall, format_.channels);
}

// Replaces what is still to be heard with a few milliseconds of it falling to silence,
// so that the drop that follows does not click. The replacement starts where the sink
// plays now, with a fall there: a sink that can take back audio it has taken (most
// sound cards' sinks) plays it at once. A sink that cannot goes on to the end of what it
// took, where the replacement has a second fall. The stop waits for the fall to play,
// as long as that takes a few milliseconds at most.
void PulseWaveDevice::fade_out_queued() {
    uint64_t read_frame = 0;
    uint64_t unheard = 0;
    if (!read_position(read_frame, unheard)) {
        return;
    }
    const uint64_t oldest = written_ - history_.held(); // the history holds nothing from before a reset
    const uint64_t heard = std::max(read_frame - std::min(read_frame, unheard), oldest);
    if (heard >= written_) {
        return;
    }
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    fall_.assign(static_cast<std::size_t>(written_ - heard) * format_.channels, 0);
    add_fall(heard, heard);
    if (read_frame > heard && read_frame < written_) {
        add_fall(heard, read_frame);
    }
    const int64_t offset = (static_cast<int64_t>(heard) - static_cast<int64_t>(read_frame)) * frame_bytes();
    if (pulse_.pa_stream_write(stream_, fall_.data(), fall_.size() * sizeof(int16_t), nullptr, offset,
                               PA_SEEK_RELATIVE_ON_READ) < 0) {
        return;
    }
    const uint64_t fall_end =
        std::min<uint64_t>(std::max(read_frame, heard) + fade_out_frames(format_.sample_rate), written_);
    wait_until_read(fall_end, start + std::chrono::milliseconds(FADE_OUT_MILLISECONDS),
                    start + std::chrono::microseconds(STOP_WAIT_LIMIT_US));
}

// Sleeps, without the lock, until the server has read up to `frame` and `at_least` has
// passed, or until `deadline`.
void PulseWaveDevice::wait_until_read(uint64_t frame, std::chrono::steady_clock::time_point at_least,
                                      std::chrono::steady_clock::time_point deadline) {
    using clock = std::chrono::steady_clock;
    bool read = false;
    for (;;) {
        const clock::time_point now = clock::now();
        if (now >= deadline || (read && now >= at_least)) {
            return;
        }
        const auto until = read ? at_least : std::min(deadline, now + std::chrono::microseconds(STOP_POLL_US));
        connection_->unlock();
        sleep_us(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(until - now).count()));
        connection_->lock();
        uint64_t read_frame = 0;
        uint64_t unheard = 0;
        if (!read && (!read_position(read_frame, unheard) || read_frame >= frame)) {
            read = true;
        }
    }
}

PlatformResult PulseWaveDevice::reset() {
    const PulseLock lock(*connection_);
    if (stream_ != nullptr && !broken_) {
        const bool holds_audio = !in_flight_.empty();
        if (holds_audio && !paused_) {
            fade_out_queued();
        }
        if (holds_audio) {
            pulse_.forget(pulse_.pa_stream_flush(stream_, nullptr, nullptr));
        }
        if (paused_) {
            pulse_.forget(pulse_.pa_stream_cork(stream_, 0, nullptr, nullptr));
        }
        if (drain_ != nullptr) {
            pulse_.pa_operation_cancel(drain_);
            pulse_.pa_operation_unref(drain_);
            drain_ = nullptr;
        }
        if (holds_audio) {
            // After the flush the server writes next where it read then: the frames
            // written from now on count from there.
            const pa_timing_info *timing = refresh_timing() ? pulse_.pa_stream_get_timing_info(stream_) : nullptr;
            if (timing != nullptr && !timing->write_index_corrupt && timing->write_index >= 0) {
                written_ = static_cast<uint64_t>(timing->write_index) / frame_bytes();
            }
        }
    }
    paused_ = false;
    playing_out_ = false;
    release_all();
    history_.clear();
    source_completed_ = 0;
    return PlatformResult::ok;
}

PlatformResult PulseWaveDevice::pause() {
    const PulseLock lock(*connection_);
    if (!paused_ && !broken_) {
        paused_ = true;
        if (stream_ != nullptr) {
            pulse_.forget(pulse_.pa_stream_cork(stream_, 1, nullptr, nullptr));
        }
    }
    return PlatformResult::ok;
}

PlatformResult PulseWaveDevice::restart() {
    const PulseLock lock(*connection_);
    if (paused_ && !broken_) {
        paused_ = false;
        if (stream_ != nullptr) {
            pulse_.forget(pulse_.pa_stream_cork(stream_, 0, nullptr, nullptr));
            feed();
        }
    }
    return PlatformResult::ok;
}

PlatformResult PulseWaveDevice::position(uint32_t &frames) {
    const PulseLock lock(*connection_);
    frames = static_cast<uint32_t>(played_source_frames());
    return broken_ ? PlatformResult::device_lost : PlatformResult::ok;
}

uint64_t PulseWaveDevice::played_source_frames() {
    uint64_t frames = source_completed_;
    const bool in_flight = !in_flight_.empty();
    const Job *job =
        in_flight ? &in_flight_.front() : (!jobs_.empty() && jobs_.front().started ? &jobs_.front() : nullptr);
    pa_usec_t played_us = 0;
    if (job == nullptr || stream_ == nullptr || pulse_.pa_stream_get_time(stream_, &played_us) < 0) {
        return frames;
    }
    const uint64_t device_end = in_flight ? job->device_end : written_;
    const uint64_t played = std::min(scale_frames(played_us, format_.sample_rate, 1000000), device_end);
    return frames + (played_source_position(*job, played, device_end) >> 16);
}

PlatformResult PulseWaveDevice::wait(const WaveHeader &header, uint32_t timeout_ms) {
    return returned_.wait_for(header, timeout_ms, *connection_, broken_, awaited_);
}

void PulseWaveDevice::play_out() {
    const PulseLock lock(*connection_);
    playing_out_ = true;
    if (stream_ != nullptr && !broken_) {
        feed();
    }
}

// The server shows the name of the stream being heard: a stream's name changes once its
// first buffer starts to play (or at once when nothing plays).
void PulseWaveDevice::name_stream(const std::string &media_name) {
    const PulseLock lock(*connection_);
    if (jobs_.empty() && in_flight_.empty()) {
        next_media_name_.clear();
        show_name(media_name);
    } else {
        next_media_name_ = media_name;
    }
}

void PulseWaveDevice::show_name(const std::string &media_name) {
    if (media_name == media_name_) {
        return;
    }
    media_name_ = media_name;
    if (stream_ != nullptr && !broken_) {
        pulse_.forget(pulse_.pa_stream_set_name(stream_, media_name_.c_str(), nullptr, nullptr));
    }
}

// A new stream in the new format on the same connection, made at the next write.
PlatformResult PulseWaveDevice::reformat(const PcmFormat &format) {
    const PulseLock lock(*connection_);
    if (broken_) {
        return PlatformResult::not_supported;
    }
    release_all();
    close_stream();
    format_ = format;
    paused_ = false;
    playing_out_ = false;
    return PlatformResult::ok;
}

} // namespace

PlatformResult open_pulse_wave_device(const ServerRoute &route, const PcmFormat &format, SharedVolume volume,
                                      std::unique_ptr<WaveDevice> &device) {
    SharedPulseLibrary pulse = pulse_library();
    if (pulse == nullptr) {
        return PlatformResult::not_supported;
    }
    if (format.channels == 0 || format.channels > PA_CHANNELS_MAX || format.sample_rate == 0 ||
        format.sample_rate > PA_RATE_MAX) {
        return PlatformResult::bad_format;
    }
    const std::string application = stream_application_name([](const char *variable) { return std::getenv(variable); });
    std::unique_ptr<PulseConnection> connection;
    const PlatformResult connected = PulseConnection::connect(pulse, route.address, application, connection);
    if (connected != PlatformResult::ok) {
        return connected;
    }
    if (!route.sink.empty()) {
        if (const PlatformResult found = connection->find_sink(route.sink); found != PlatformResult::ok) {
            return found;
        }
    }
    std::unique_ptr<PulseWaveDevice> opened;
    try {
        opened = std::make_unique<PulseWaveDevice>(std::move(connection), format, std::move(volume), route.sink);
    } catch (...) {
        return PlatformResult::no_memory;
    }
    if (!opened->returns_buffers()) {
        return PlatformResult::failed;
    }
    device = std::move(opened);
    return PlatformResult::ok;
}

} // namespace sotto::platform
