#include "platform/pipewire/pipewire_stream_device.h"

#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include <unistd.h>

#include "platform/async_signals_blocked.h"
#include "platform/fade_out.h"
#include "platform/stream_naming.h"

namespace sotto::platform {

namespace {

// What the stream asks of the graph's cycle: long cycles cost few wake-ups, as a player
// with a large device buffer has; the graph still runs shorter ones when another stream
// wants them.
constexpr uint32_t LATENCY_MS = 100;
// How long a stop may wait for the fall to silence to play (the next cycle takes it, the
// one after plays it), so that the program still ends within a few milliseconds of the
// stop. A stop that those cycles follow later than this ends at once, without the fall.
constexpr auto RAMP_WAIT = std::chrono::milliseconds(5);
// What the next cycle may come later than expected by.
constexpr auto CYCLE_SLACK = std::chrono::microseconds(500);

} // namespace

PlatformResult PipewireStreamDevice::open(std::unique_ptr<PipewireConnection> connection, const std::string &target,
                                          const PcmFormat &format, SharedVolume volume,
                                          std::unique_ptr<WaveDevice> &device) {
    const PipewireConnection &reached = *connection;
    if (!target.empty()) {
        const PipewireLock lock(reached);
        if (!connection->has_node(target)) {
            return PlatformResult::bad_device;
        }
    }
    std::unique_ptr<PipewireStreamDevice> opened(
        new (std::nothrow) PipewireStreamDevice(std::move(connection), format, std::move(volume)));
    if (opened == nullptr) {
        return PlatformResult::no_memory;
    }
    if (!opened->returned_.valid()) {
        return PlatformResult::failed;
    }
    {
        const PipewireLock lock(*opened->connection_);
        if (!opened->make_stream(target)) {
            return PlatformResult::failed;
        }
    }
    device = std::move(opened);
    return PlatformResult::ok;
}

PipewireStreamDevice::PipewireStreamDevice(std::unique_ptr<PipewireConnection> connection, const PcmFormat &format,
                                           SharedVolume volume)
    : connection_(std::move(connection)), pw_(connection_->library()), volume_(std::move(volume)), format_(format),
      ramp_(fade_out_frames(format.sample_rate) * format.channels) {}

PipewireStreamDevice::~PipewireStreamDevice() {
    if (stream_ != nullptr) {
        const PipewireLock lock(*connection_);
        spa_hook_remove(&core_listener_);
        pw_.pw_stream_destroy(stream_);
        if (rename_event_ != nullptr) {
            pw_loop_destroy_source(pw_.pw_thread_loop_get_loop(connection_->loop()), rename_event_);
        }
    }
    std::lock_guard lock(mutex_);
    release_all();
}

// With the loop locked.
bool PipewireStreamDevice::make_stream(const std::string &target) {
    static const pw_stream_events events = [] {
        pw_stream_events made{};
        made.version = PW_VERSION_STREAM_EVENTS;
        made.state_changed = on_state_changed;
        made.process = on_process;
        return made;
    }();
    const std::string &application = connection_->application_name();
    pw_properties *properties =
        pw_.pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_APP_NAME,
                              application.c_str(), PW_KEY_MEDIA_NAME, STANDARD_INPUT_MEDIA_NAME, nullptr);
    if (properties == nullptr) {
        return false;
    }
    if (!target.empty()) {
        pw_.pw_properties_set(properties, PW_KEY_TARGET_OBJECT, target.c_str());
    }
    // Lets a mixer (and a caller) tell this process's stream from others of the same name.
    pw_.pw_properties_set(properties, PW_KEY_APP_PROCESS_ID, std::to_string(getpid()).c_str());
    // The caller's PIPEWIRE_PROPS (a media role, say) are added by the library over these.
    stream_ = pw_.pw_stream_new(connection_->core(), application.c_str(), properties);
    if (stream_ == nullptr) {
        return false;
    }
    static const pw_core_events core_events = [] {
        pw_core_events made{};
        made.version = PW_VERSION_CORE_EVENTS;
        made.error = on_core_error;
        return made;
    }();
    pw_.pw_stream_add_listener(stream_, &stream_listener_, &events, this);
    pw_core_add_listener(connection_->core(), &core_listener_, &core_events, this);
    rename_event_ = pw_loop_add_event(pw_.pw_thread_loop_get_loop(connection_->loop()), on_rename_due, this);
    return rename_event_ != nullptr;
}

// With the loop locked: links the stream to its node in the format in use.
bool PipewireStreamDevice::connect_stream() {
    PcmFormat format;
    {
        std::lock_guard lock(mutex_);
        format = format_;
    }
    char latency[32];
    std::snprintf(latency, sizeof latency, "%u/%u", format.sample_rate * LATENCY_MS / 1000, format.sample_rate);
    const spa_dict_item item = SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency);
    const spa_dict latency_dict = SPA_DICT_INIT(&item, 1);
    pw_.pw_stream_update_properties(stream_, &latency_dict);

    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_S16_LE;
    info.rate = format.sample_rate;
    info.channels = format.channels;
    if (format.channels == 1) {
        info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    } else if (format.channels == 2) {
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
    } else {
        info.flags = SPA_AUDIO_FLAG_UNPOSITIONED;
    }
    uint8_t pod[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, pod, sizeof pod);
    const spa_pod *params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS |
                                                    (paused_ ? PW_STREAM_FLAG_INACTIVE : PW_STREAM_FLAG_NONE));
    // The stream's data thread may start here.
    const AsyncSignalsBlocked blocked;
    connected_ =
        params[0] != nullptr && pw_.pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) >= 0;
    return connected_;
}

void PipewireStreamDevice::disconnect_stream() {
    const PipewireLock lock(*connection_);
    pw_.pw_stream_disconnect(stream_);
    connected_ = false;
    paused_ = false;
}

PlatformResult PipewireStreamDevice::prepare(WaveHeader &header) { return prepare_header(header); }

PlatformResult PipewireStreamDevice::unprepare(WaveHeader &header) { return unprepare_header(header); }

PlatformResult PipewireStreamDevice::write(WaveHeader &header) {
    if (const PlatformResult writable = check_writable(header); writable != PlatformResult::ok) {
        return writable;
    }
    {
        std::lock_guard lock(mutex_);
        if (broken_) {
            return PlatformResult::failed;
        }
        queued_.push_back(queue_header(header, format_.channels));
        if (rename_at_write_) {
            rename_at_write_ = false;
            renames_.push_back(Rename{&header, next_name_});
        }
    }
    if (!connected_) {
        const PipewireLock lock(*connection_);
        if (!connect_stream()) {
            std::lock_guard guard(mutex_);
            fail();
            return PlatformResult::failed;
        }
    }
    return PlatformResult::ok;
}

// Gives every buffer back at once. The audio that would have followed fades out in the
// next cycle, if that and the one after come within the wait a stop can afford.
PlatformResult PipewireStreamDevice::reset() {
    {
        std::unique_lock lock(mutex_);
        const bool can_fall = connected_ && !paused_ && !broken_;
        if (can_fall) {
            make_stop_ramp();
        }
        release_all();
        source_completed_ = 0;
        // The stream named last is the one whose audio comes next.
        if (!renames_.empty() && !rename_at_write_) {
            rename_at_write_ = true;
            next_name_ = renames_[renames_.size() - 1].media_name;
        }
        renames_.clear();
        renames_due_ = 0;
        if (can_fall) {
            await_stop_ramp(lock);
        }
    }
    if (paused_) {
        const PipewireLock lock(*connection_);
        pw_.pw_stream_set_active(stream_, true);
        paused_ = false;
    }
    return PlatformResult::ok;
}

void PipewireStreamDevice::await_stop_ramp(std::unique_lock<std::mutex> &lock) {
    const auto cycle = std::chrono::nanoseconds(cycle_frames_ * 1000000000 / std::max(format_.sample_rate, 1u));
    const auto played = next_cycle_ + cycle + CYCLE_SLACK;
    if (ramp_frames_ > 0 && played - std::chrono::steady_clock::now() <= RAMP_WAIT) {
        const uint64_t taken = cycles_ + 2;
        cycle_ran_.wait_until(lock, played, [&] { return cycles_ >= taken || broken_; });
    }
    ramp_frames_ = 0; // a fall that comes too late no longer belongs to what was stopped
}

PlatformResult PipewireStreamDevice::pause() {
    if (connected_ && !paused_) {
        const PipewireLock lock(*connection_);
        pw_.pw_stream_set_active(stream_, false);
    }
    paused_ = true;
    return PlatformResult::ok;
}

PlatformResult PipewireStreamDevice::restart() {
    if (connected_ && paused_) {
        const PipewireLock lock(*connection_);
        pw_.pw_stream_set_active(stream_, true);
    }
    paused_ = false;
    return PlatformResult::ok;
}

PlatformResult PipewireStreamDevice::position(uint32_t &frames) {
    std::lock_guard lock(mutex_);
    uint64_t played = source_completed_;
    const bool in_flight = !in_flight_.empty();
    const QueuedBuffer *front =
        in_flight ? &in_flight_.front() : (!queued_.empty() && queued_.front().started ? &queued_.front() : nullptr);
    if (front != nullptr && presented_ > front->device_start) {
        played += played_source_position(*front, presented_, in_flight ? front->device_end : handed_) >> 16;
    }
    frames = static_cast<uint32_t>(played);
    return broken_ ? PlatformResult::device_lost : PlatformResult::ok;
}

PlatformResult PipewireStreamDevice::wait(const WaveHeader &header, uint32_t timeout_ms) {
    return returned_.wait_for(header, timeout_ms, mutex_, broken_, awaited_);
}

PlatformResult PipewireStreamDevice::volume(uint32_t &word) {
    word = volume_->load();
    return PlatformResult::ok;
}

PlatformResult PipewireStreamDevice::set_volume(uint32_t word) {
    volume_->store(word);
    return PlatformResult::ok;
}

PlatformResult PipewireStreamDevice::set_playback_rate(uint32_t rate) {
    rate_.store(rate == 0 ? NORMAL_RATE : rate);
    return PlatformResult::ok;
}

void PipewireStreamDevice::name_stream(const std::string &media_name) {
    {
        std::lock_guard lock(mutex_);
        if (!queued_.empty() || !in_flight_.empty()) {
            rename_at_write_ = true;
            next_name_ = media_name;
            return;
        }
        rename_at_write_ = false;
    }
    const PipewireLock lock(*connection_);
    rename_now(media_name);
}

// With the loop locked.
void PipewireStreamDevice::rename_now(const std::string &media_name) {
    const spa_dict_item item = SPA_DICT_ITEM_INIT(PW_KEY_MEDIA_NAME, media_name.c_str());
    const spa_dict dict = SPA_DICT_INIT(&item, 1);
    pw_.pw_stream_update_properties(stream_, &dict);
}

// libpipewire's loop: the streams whose first buffer the data thread began.
void PipewireStreamDevice::on_rename_due(void *data, uint64_t) {
    auto *self = static_cast<PipewireStreamDevice *>(data);
    std::string media_name;
    {
        std::lock_guard lock(self->mutex_);
        if (self->renames_due_ == 0) {
            return;
        }
        for (; self->renames_due_ > 0; --self->renames_due_) {
            media_name = self->renames_.front().media_name;
            self->renames_.pop_front();
        }
    }
    self->rename_now(media_name);
}

// The same stream object and connection take the new format: the stream is linked
// again, in that format, when its next buffer is written.
PlatformResult PipewireStreamDevice::reformat(const PcmFormat &format) {
    {
        std::lock_guard lock(mutex_);
        if (broken_ || !queued_.empty() || !in_flight_.empty()) {
            return PlatformResult::not_supported;
        }
    }
    if (connected_) {
        disconnect_stream();
    }
    std::lock_guard lock(mutex_);
    format_ = format;
    last_handed_ = 0; // nothing is left to play of the stream before
    ramp_.assign(fade_out_frames(format.sample_rate) * format.channels, 0);
    ramp_frames_ = 0;
    return PlatformResult::ok;
}

// libpipewire's data thread, once per graph cycle: the cycle's audio.
void PipewireStreamDevice::on_process(void *data) {
    auto *self = static_cast<PipewireStreamDevice *>(data);
    pw_buffer *buffer = self->pw_.pw_stream_dequeue_buffer(self->stream_);
    if (buffer == nullptr) {
        return;
    }
    spa_data &out = buffer->buffer->datas[0];
    if (out.data != nullptr && out.chunk != nullptr) {
        pw_time time{};
        const bool timed = self->pw_.pw_stream_get_time_n(self->stream_, &time, sizeof time) == 0;
        std::lock_guard lock(self->mutex_);
        const uint32_t stride = 2 * self->format_.channels;
        uint64_t frames = out.maxsize / stride;
        if (buffer->requested != 0) {
            frames = std::min<uint64_t>(frames, buffer->requested);
        }
        if (timed) {
            self->measure_presented(time);
        }
        ++self->cycles_;
        self->cycle_ran_.notify_all();
        self->cycle_frames_ = static_cast<std::size_t>(frames);
        self->next_cycle_ = std::chrono::steady_clock::now() +
                            std::chrono::nanoseconds(frames * 1000000000 / std::max(self->format_.sample_rate, 1u));
        self->complete_presented();
        self->fill(static_cast<int16_t *>(out.data), static_cast<std::size_t>(frames));
        out.chunk->offset = 0;
        out.chunk->stride = static_cast<int32_t>(stride);
        out.chunk->size = static_cast<uint32_t>(frames * stride);
        if (self->rename_signalled_) {
            self->rename_signalled_ = false;
            pw_loop_signal_event(self->pw_.pw_thread_loop_get_loop(self->connection_->loop()), self->rename_event_);
        }
    }
    self->pw_.pw_stream_queue_buffer(self->stream_, buffer);
}

void PipewireStreamDevice::on_state_changed(void *data, pw_stream_state, pw_stream_state state, const char *) {
    auto *self = static_cast<PipewireStreamDevice *>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        std::lock_guard lock(self->mutex_);
        self->fail();
    }
}

// The connection failed (the server went away, say): the device is lost.
void PipewireStreamDevice::on_core_error(void *data, uint32_t id, int, int, const char *) {
    auto *self = static_cast<PipewireStreamDevice *>(data);
    if (id == PW_ID_CORE) {
        std::lock_guard lock(self->mutex_);
        self->fail();
    }
}

// The frames handed over that the device has presented: all but those still on their
// way. The graph plays the buffer handed over at the last cycle during this one, and the
// device adds its delay; the stream's own converter and queue may hold more.
void PipewireStreamDevice::measure_presented(const pw_time &time) {
    if (time.rate.denom == 0) {
        return;
    }
    const uint64_t delay = time.delay > 0 ? scale_frames(static_cast<uint64_t>(time.delay),
                                                         uint64_t{time.rate.num} * format_.sample_rate, time.rate.denom)
                                          : 0;
    const uint64_t on_the_way = last_handed_ + delay + time.buffered + time.queued / (2 * format_.channels);
    const uint64_t presented = handed_ > on_the_way ? handed_ - on_the_way : 0;
    presented_ = std::max(presented_, presented);
}

void PipewireStreamDevice::complete_presented() {
    const bool returned_awaited = give_back_played(
        in_flight_, [this](const QueuedBuffer &) { return presented_; }, awaited_, source_completed_);
    // Only the waiter's own buffer wakes it.
    if (returned_awaited) {
        returned_.signal();
    }
}

// The stop's fall first, then the queued audio, then silence.
void PipewireStreamDevice::fill(int16_t *out, std::size_t frames) {
    const uint32_t channels = format_.channels;
    std::size_t filled = 0;
    if (ramp_frames_ > 0) {
        filled = std::min(ramp_frames_, frames);
        std::copy_n(ramp_.begin(), filled * channels, out);
        ramp_frames_ = 0;
    }
    filled += fill_from_queue(out + filled * channels, frames - filled);
    std::fill(out + filled * channels, out + frames * channels, int16_t{0});
    handed_ += frames;
    last_handed_ = frames;
}

std::size_t PipewireStreamDevice::fill_from_queue(int16_t *out, std::size_t frames) {
    const uint32_t channels = format_.channels;
    const uint32_t rate = rate_.load();
    const uint32_t volume = volume_->load();
    std::size_t filled = 0;
    while (filled < frames && !queued_.empty()) {
        QueuedBuffer &buffer = queued_.front();
        if (!buffer.started) {
            note_start(buffer);
        }
        filled +=
            buffer.convert_into(out + filled * channels, frames - filled, handed_ + filled, channels, rate, volume);
        if (!buffer.converted()) {
            break; // the cycle's buffer is full
        }
        buffer.device_end = handed_ + filled;
        in_flight_.push_back(buffer);
        queued_.pop_front();
    }
    return filled;
}

// A buffer begins to play: the stream is renamed if its name changes there.
void PipewireStreamDevice::note_start(const QueuedBuffer &buffer) {
    if (renames_due_ < renames_.size() && renames_[renames_due_].first == buffer.header) {
        ++renames_due_;
        rename_signalled_ = true;
    }
}

// The first few milliseconds of the audio the next cycle would have played, falling to
// silence: as much of it as is queued and one cycle holds.
void PipewireStreamDevice::make_stop_ramp() {
    const uint32_t channels = format_.channels;
    const std::size_t length = std::min(ramp_.size() / channels, cycle_frames_);
    std::vector<int16_t> &ramp = ramp_;
    std::size_t made = 0;
    for (std::size_t i = 0; i < queued_.size() && made < length; ++i) {
        QueuedBuffer buffer = queued_[i];
        made += resample_frames(buffer.header->data, buffer.frames, channels, buffer.position, rate_.load(),
                                ramp.data() + made * channels, length - made);
    }
    apply_volume(ramp.data(), made, channels, volume_->load());
    fade_out(ramp.data(), made, channels);
    ramp_frames_ = made;
}

void PipewireStreamDevice::fail() {
    broken_ = true;
    release_all();
    cycle_ran_.notify_all();
}

void PipewireStreamDevice::release_all() {
    give_back_all(in_flight_);
    give_back_all(queued_);
    returned_.signal();
}

} // namespace sotto::platform
