#include "platform/alsa/alsa_wave_device.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/async_signals_blocked.h"
#include "platform/fade_out.h"
#include "platform/sound_server_socket.h"

namespace sotto::platform {

namespace {

constexpr unsigned LATENCY_US = 500000;
// Large enough for a whole period of several decoded blocks in one write: every call
// into the PCM costs several system calls through a sound server's plugin.
constexpr std::size_t CHUNK_FRAMES = 16384;
// The longest the thread sleeps between looks at the played position while it waits
// for the last queued buffers to play.
constexpr int PLAYED_POLL_MS = 50;
// What a stop leaves the card to play as it is in front of its fade: the card may
// already have fetched that much of what it holds.
constexpr uint32_t FADE_GUARD_MS = 2;

PlatformResult open_error(int error, bool is_default) {
    switch (-error) {
    case EBUSY:
    case EAGAIN: return PlatformResult::already_allocated;
    case ECONNREFUSED:
        if (sound_server_present(sound_server_sockets())) {
            return PlatformResult::already_allocated;
        }
        return is_default ? PlatformResult::no_driver : PlatformResult::bad_device;
    case ENOENT:
    case ENODEV:
    case ENXIO: return is_default ? PlatformResult::no_driver : PlatformResult::bad_device;
    case ENOMEM: return PlatformResult::no_memory;
    default: return PlatformResult::failed;
    }
}

bool pcm_can_pause(const AlsaLibrary &alsa, snd_pcm_t *pcm) {
    snd_pcm_hw_params_t *raw_params = nullptr;
    if (alsa.snd_pcm_hw_params_malloc(&raw_params) < 0) {
        return false;
    }
    const AlsaObject<snd_pcm_hw_params_t, &AlsaLibrary::snd_pcm_hw_params_free> params(raw_params, {&alsa});
    return alsa.snd_pcm_hw_params_current(pcm, params.get()) == 0 &&
           alsa.snd_pcm_hw_params_can_pause(params.get()) == 1;
}

int card_of(const AlsaLibrary &alsa, snd_pcm_t *pcm) {
    snd_pcm_info_t *raw_info = nullptr;
    if (alsa.snd_pcm_info_malloc(&raw_info) < 0) {
        return -1;
    }
    const AlsaObject<snd_pcm_info_t, &AlsaLibrary::snd_pcm_info_free> info(raw_info, {&alsa});
    return alsa.snd_pcm_info(pcm, info.get()) == 0 ? alsa.snd_pcm_info_get_card(info.get()) : -1;
}

std::chrono::milliseconds frames_to_ms(uint64_t frames, uint32_t sample_rate) {
    return std::chrono::milliseconds(sample_rate == 0 ? 0 : frames * 1000 / sample_rate);
}

} // namespace

PlatformResult AlsaWaveDevice::open(SharedAlsaLibrary alsa, const std::string &pcm_name, bool is_default,
                                    const PcmFormat &format, SharedVolume volume, std::unique_ptr<WaveDevice> &device) {
    snd_pcm_t *pcm = nullptr;
    // Opened without blocking so that a busy device answers at once instead of waiting;
    // it stays non-blocking, and the playback thread waits in poll.
    const int error = alsa->snd_pcm_open(&pcm, pcm_name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        return open_error(error, is_default);
    }
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    auto give_up = [&](PlatformResult result) {
        alsa->snd_pcm_close(pcm);
        if (wake_fd >= 0) {
            ::close(wake_fd);
        }
        return result;
    };
    if (wake_fd < 0) {
        return give_up(PlatformResult::failed);
    }
    const int card = card_of(*alsa, pcm);
    std::unique_ptr<AlsaWaveDevice> opened;
    try {
        opened.reset(new AlsaWaveDevice(alsa, pcm, format, std::move(volume), card, wake_fd));
    } catch (...) {
        return give_up(PlatformResult::no_memory);
    }
    if (!opened->returned_.valid()) {
        opened->pcm_ = nullptr; // the thread never ran: the PCM is closed here
        opened.reset();
        alsa->snd_pcm_close(pcm);
        return PlatformResult::failed;
    }
    // A sound server's plugin makes its stream when the PCM is configured, so that is
    // left until the first audio is written: the first format asked for (a stream's own,
    // after the open's default) is then the only one the server sees.
    opened->server_plugin_ = alsa->snd_pcm_type(pcm) == SND_PCM_TYPE_IOPLUG;
    if (!opened->server_plugin_ && !opened->configure()) {
        opened->pcm_ = nullptr; // the thread never ran: the PCM is closed here
        opened.reset();
        alsa->snd_pcm_close(pcm);
        return PlatformResult::bad_format;
    }
    opened->start_thread();
    device = std::move(opened);
    return PlatformResult::ok;
}

AlsaWaveDevice::AlsaWaveDevice(SharedAlsaLibrary alsa, snd_pcm_t *pcm, const PcmFormat &format, SharedVolume volume,
                               int card, int wake_fd)
    : alsa_(std::move(alsa)), pcm_(pcm), format_(format), volume_(std::move(volume)), card_(card),
      wake_fd_(wake_fd), poll_fds_{pollfd{wake_fd, POLLIN, 0}}, requested_format_(format) {}

void AlsaWaveDevice::start_thread() {
    const AsyncSignalsBlocked blocked;
    thread_ = std::thread([this] { run(); });
}

AlsaWaveDevice::~AlsaWaveDevice() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            request_ = Request::quit;
        }
        notify();
        thread_.join();
    }
    if (pcm_ != nullptr) {
        stop_pcm();
        release_all();
        alsa_->snd_pcm_close(pcm_);
    }
    ::close(wake_fd_);
}

// Sets the PCM up for format_ and learns what the thread needs to know of it. False
// when the PCM refuses the format.
bool AlsaWaveDevice::configure() {
    configured_ = false;
    if (alsa_->snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, format_.channels,
                                  format_.sample_rate, 1, LATENCY_US) < 0) {
        return false;
    }
    snd_pcm_uframes_t buffer_frames = 0;
    snd_pcm_uframes_t period_frames = 0;
    if (alsa_->snd_pcm_get_params(pcm_, &buffer_frames, &period_frames) < 0) {
        return false;
    }
    period_frames_ = std::max<uint64_t>(period_frames, 1);
    buffer_frames_ = std::max<uint64_t>(buffer_frames, period_frames_);
    can_pause_ = pcm_can_pause(*alsa_, pcm_);
    const int count = std::max(alsa_->snd_pcm_poll_descriptors_count(pcm_), 0);
    poll_fds_.assign(static_cast<std::size_t>(count) + 1, pollfd{});
    if (count > 0 && alsa_->snd_pcm_poll_descriptors(pcm_, poll_fds_.data(), static_cast<unsigned>(count)) != count) {
        return false;
    }
    poll_fds_.back() = pollfd{wake_fd_, POLLIN, 0};
    scratch_.assign(CHUNK_FRAMES * format_.channels, 0);
    recent_.reset(server_plugin_ ? 0 : static_cast<std::size_t>(buffer_frames_), format_.channels);
    configured_ = true;
    return true;
}

PlatformResult AlsaWaveDevice::prepare(WaveHeader &header) { return prepare_header(header); }

PlatformResult AlsaWaveDevice::unprepare(WaveHeader &header) { return unprepare_header(header); }

PlatformResult AlsaWaveDevice::write(WaveHeader &header) {
    if (const PlatformResult writable = check_writable(header); writable != PlatformResult::ok) {
        return writable;
    }
    {
        std::lock_guard lock(mutex_);
        if (broken_) {
            return PlatformResult::failed;
        }
        jobs_.push_back(queue_header(header, format_.channels));
        playing_out_ = false;
    }
    notify();
    return PlatformResult::ok;
}

PlatformResult AlsaWaveDevice::reset() { return ask(Request::reset); }
PlatformResult AlsaWaveDevice::pause() { return ask(Request::pause); }
PlatformResult AlsaWaveDevice::restart() { return ask(Request::restart); }

PlatformResult AlsaWaveDevice::position(uint32_t &frames) {
    std::lock_guard lock(mutex_);
    frames = static_cast<uint32_t>(played_source_frames());
    return broken_ ? PlatformResult::device_lost : PlatformResult::ok;
}

PlatformResult AlsaWaveDevice::wait(const WaveHeader &header, uint32_t timeout_ms) {
    return returned_.wait_for(header, timeout_ms, mutex_, broken_, awaited_);
}

void AlsaWaveDevice::play_out() {
    {
        std::lock_guard lock(mutex_);
        playing_out_ = true;
    }
    notify();
}

void AlsaWaveDevice::fail() {
    broken_ = true;
    release_all();
}

PlatformResult AlsaWaveDevice::volume(uint32_t &word) {
    word = volume_->load();
    return PlatformResult::ok;
}

PlatformResult AlsaWaveDevice::set_volume(uint32_t word) {
    volume_->store(word);
    return PlatformResult::ok;
}

PlatformResult AlsaWaveDevice::set_playback_rate(uint32_t rate) {
    rate_.store(rate == 0 ? NORMAL_RATE : rate);
    return PlatformResult::ok;
}

// Only a sound server's plugin takes a new format on the same handle as a new stream; a
// plain plugin such as the file plugin would go on with the file it began.
PlatformResult AlsaWaveDevice::reformat(const PcmFormat &format) {
    {
        std::lock_guard lock(mutex_);
        if (!server_plugin_ || broken_) {
            return PlatformResult::not_supported;
        }
        requested_format_ = format;
    }
    ask(Request::reformat);
    std::lock_guard lock(mutex_);
    return reformat_result_;
}

PlatformResult AlsaWaveDevice::ask(Request request) {
    std::unique_lock lock(mutex_);
    request_ = request;
    notify();
    answered_.wait(lock, [this] { return request_ == Request::none; });
    return PlatformResult::ok;
}

void AlsaWaveDevice::notify() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

// The playback thread: the only one that calls the PCM between open and close.
void AlsaWaveDevice::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (request_ == Request::quit) {
            return;
        }
        if (request_ != Request::none) {
            serve(request_);
            request_ = Request::none;
            answered_.notify_all();
            continue;
        }
        if (paused_ || broken_ || (jobs_.empty() && in_flight_.empty())) {
            sleep(lock, false, -1);
            continue;
        }
        if (!configured_ && !configure()) {
            fail();
            continue;
        }
        if (alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING) {
            finish_drain();
            if (alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING) {
                sleep(lock, true, PLAYED_POLL_MS);
            }
            continue;
        }
        if (!jobs_.empty()) {
            const snd_pcm_sframes_t free_frames = room();
            if (free_frames > 0) {
                write_chunk(lock, static_cast<std::size_t>(free_frames));
            } else if (free_frames == 0) {
                sleep(lock, true, -1);
            }
            continue;
        }
        start_if_stopped();
        update_played();
        if (in_flight_.empty() || broken_) {
            continue;
        }
        if (playing_out_) {
            play_out_written(lock);
            continue;
        }
        // Everything is written but more may follow: let the PCM play and mark the
        // buffers done as they finish.
        const uint64_t to_front_end = in_flight_.front().device_end - played_for(in_flight_.front());
        sleep(lock, false,
              static_cast<int>(
                  std::clamp<int64_t>(frames_to_ms(to_front_end, format_.sample_rate).count(), 1, PLAYED_POLL_MS)));
    }
}

// Releases the lock and sleeps until woken, until the PCM has room (with `on_pcm`) or
// until `timeout_ms` pass (-1: no limit).
void AlsaWaveDevice::sleep(std::unique_lock<std::mutex> &lock, bool on_pcm, int timeout_ms) {
    pollfd *fds = on_pcm ? poll_fds_.data() : &poll_fds_.back();
    const nfds_t count = on_pcm ? poll_fds_.size() : 1;
    lock.unlock();
    const int ready = ::poll(fds, count, timeout_ms);
    if (ready > 0 && (poll_fds_.back().revents & POLLIN)) {
        uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &wakes, sizeof wakes);
    }
    if (ready > 0 && on_pcm && poll_fds_.size() > 1) {
        // Lets the plugin consume its own wake-up, so that the next poll waits again.
        unsigned short revents = 0;
        alsa_->snd_pcm_poll_descriptors_revents(pcm_, poll_fds_.data(), static_cast<unsigned>(poll_fds_.size() - 1),
                                                &revents);
    }
    lock.lock();
}

// Frames the PCM takes now without blocking: a period at least, or everything that is
// left to write; 0 when the thread should wait for room; -1 after a failure.
snd_pcm_sframes_t AlsaWaveDevice::room() {
    // A stopped PCM is prepared only when it is written again: for a sound server's
    // plugin preparing means a new stream, which a stop that ends the run does not need.
    if (alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_SETUP && alsa_->snd_pcm_prepare(pcm_) < 0) {
        fail();
        return -1;
    }
    snd_pcm_sframes_t free_frames = alsa_->snd_pcm_avail_update(pcm_);
    if (free_frames < 0) {
        if (free_frames == -EPIPE) {
            played_.reached(device_written_); // the PCM ran dry: everything written had played
        }
        if (alsa_->snd_pcm_recover(pcm_, static_cast<int>(free_frames), 1) < 0) {
            fail();
            return -1;
        }
        complete_played();
        free_frames = alsa_->snd_pcm_avail_update(pcm_);
        if (free_frames < 0) {
            fail();
            return -1;
        }
    }
    // Close enough to give buffers back while writing, without asking a sound server for
    // its delay as well.
    measure_room(free_frames);
    complete_played();
    // Writing less than a period at a time would cost a wake-up per few frames; a PCM
    // that has not started yet is filled at once.
    const bool started = alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
    if (started && static_cast<uint64_t>(free_frames) < period_frames_) {
        return 0;
    }
    return free_frames;
}

void AlsaWaveDevice::serve(Request request) {
    switch (request) {
    case Request::reset: stop_and_complete(); break;
    case Request::pause: pause_output(); break;
    case Request::restart: restart_output(); break;
    case Request::reformat:
        format_ = requested_format_;
        if (!configured_) {
            reformat_result_ = PlatformResult::ok;
            break;
        }
        stop_and_complete();
        alsa_->snd_pcm_hw_free(pcm_);
        reformat_result_ = configure() ? PlatformResult::ok : PlatformResult::bad_format;
        if (reformat_result_ != PlatformResult::ok) {
            broken_ = true;
        }
        break;
    case Request::none:
    case Request::quit: break;
    }
}

// Stops the PCM at once, dropping what it holds, and gives every buffer back. A PCM
// that holds nothing is left as it is: with a sound server every stop is a round trip.
void AlsaWaveDevice::stop_and_complete() {
    fade_before_stop();
    stop_pcm();
    release_all();
    device_written_ = 0;
    audio_end_ = 0;
    played_.restart_at(0);
    source_completed_ = 0;
    paused_ = false;
}

// A kernel PCM can take back what it holds but has not yet played: the next few
// milliseconds of that are written again faded out, and the stop waits for the fade to
// play, so that it does not click. A sound server's plugin has passed its audio on to
// the server already, and just stops.
void AlsaWaveDevice::fade_before_stop() {
    if (server_plugin_ || alsa_->snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) {
        return;
    }
    const std::size_t guard = format_.sample_rate * FADE_GUARD_MS / 1000;
    // Only what is still to play by both of ALSA's counts: a plugin may keep more for
    // taking back than the card has left to play.
    snd_pcm_sframes_t unplayed = 0;
    if (alsa_->snd_pcm_delay(pcm_, &unplayed) != 0) {
        return;
    }
    unplayed = std::min(unplayed, alsa_->snd_pcm_rewindable(pcm_));
    if (unplayed <= static_cast<snd_pcm_sframes_t>(guard)) {
        return;
    }
    const std::size_t back = std::min(static_cast<std::size_t>(unplayed) - guard, recent_.held());
    const snd_pcm_sframes_t rewound = back == 0 ? 0 : alsa_->snd_pcm_rewind(pcm_, back);
    if (rewound <= 0) {
        return;
    }
    const std::size_t taken = std::min(static_cast<std::size_t>(rewound), back);
    const std::size_t fade = std::min(taken, std::min(fade_out_frames(format_.sample_rate), CHUNK_FRAMES));
    recent_.copy_back(taken, fade, scratch_.data());
    fade_out(scratch_.data(), fade, format_.channels);
    if (write_frames(scratch_.data(), fade).failed) {
        return;
    }
    snd_pcm_sframes_t delay = 0;
    if (alsa_->snd_pcm_delay(pcm_, &delay) == 0 && delay > 0) {
        const auto wait = std::min(frames_to_ms(static_cast<uint64_t>(delay), format_.sample_rate),
                                   std::chrono::milliseconds(FADE_OUT_MILLISECONDS + FADE_GUARD_MS));
        std::this_thread::sleep_for(wait);
    }
}

// Converts as many queued buffers as the room takes into one write.
void AlsaWaveDevice::write_chunk(std::unique_lock<std::mutex> &lock, std::size_t room_frames) {
    const std::size_t capacity = std::min(room_frames, CHUNK_FRAMES);
    std::size_t frames = 0;
    std::size_t finished = 0; // buffers fully converted, at the front of jobs_
    std::vector<uint64_t> &ends = finished_ends_;
    ends.clear();
    const uint32_t rate = rate_.load();
    const uint32_t volume = volume_->load();
    while (frames < capacity && finished < jobs_.size()) {
        Job &job = jobs_[finished];
        frames += job.convert_into(scratch_.data() + frames * format_.channels, capacity - frames,
                                   device_written_ + frames, format_.channels, rate, volume);
        if (!job.converted()) {
            break; // the room is full
        }
        ends.push_back(device_written_ + frames);
        ++finished;
    }

    // The buffers stay queued (and their memory valid) meanwhile, and new buffers may be
    // queued behind them.
    lock.unlock();
    const WriteOutcome outcome = write_frames(scratch_.data(), frames);
    lock.lock();

    if (outcome.underrun) {
        // The PCM ran dry: everything written before had been played.
        played_.reached(device_written_ + outcome.written_before_underrun);
    }
    device_written_ += outcome.written;
    audio_end_ = device_written_;
    if (outcome.failed) {
        fail();
        return;
    }
    hand_over_converted(jobs_, in_flight_, ends);
    start_if_stopped();
}

// The frames fit in the room the PCM reported, so a write takes them all unless the PCM
// fails or runs dry meanwhile.
AlsaWaveDevice::WriteOutcome AlsaWaveDevice::write_frames(const int16_t *samples, std::size_t frames) {
    WriteOutcome outcome;
    while (outcome.written < frames) {
        const snd_pcm_sframes_t n =
            alsa_->snd_pcm_writei(pcm_, samples + outcome.written * format_.channels, frames - outcome.written);
        if (n >= 0) {
            recent_.append(samples + outcome.written * format_.channels, static_cast<std::size_t>(n));
            outcome.written += static_cast<std::size_t>(n);
            continue;
        }
        if (n == -EAGAIN) {
            alsa_->snd_pcm_wait(pcm_, PLAYED_POLL_MS);
            continue;
        }
        if (n == -EPIPE) {
            outcome.underrun = true;
            outcome.written_before_underrun = outcome.written;
        }
        if (alsa_->snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
            outcome.failed = true;
            break;
        }
    }
    return outcome;
}

// Everything queued is written and nothing more is coming for now.
void AlsaWaveDevice::play_out_written(std::unique_lock<std::mutex> &lock) {
    if (server_plugin_) {
        pad_with_silence(lock);
    } else {
        drain_written(lock);
    }
}

// A sound server's plugin: silence follows the audio until the audio's last frame has
// surely played, so that the server plays a last partial quantum too; then the PCM is
// stopped, dropping the silence.
void AlsaWaveDevice::pad_with_silence(std::unique_lock<std::mutex> &lock) {
    if (played_.surely() >= audio_end_) {
        stop_pcm();
        played_.reached(device_written_);
        complete_played();
        return;
    }
    const snd_pcm_sframes_t free_frames = room();
    if (free_frames < 0) {
        return;
    }
    if (free_frames > 0) {
        const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(free_frames), CHUNK_FRAMES);
        std::fill_n(scratch_.begin(), frames * format_.channels, int16_t{0});
        lock.unlock();
        const WriteOutcome outcome = write_frames(scratch_.data(), frames);
        lock.lock();
        device_written_ += outcome.written;
        if (outcome.failed) {
            fail();
        }
        return;
    }
    const uint64_t left = audio_end_ - played_.surely();
    sleep(lock, true,
          static_cast<int>(std::clamp<int64_t>(frames_to_ms(left, format_.sample_rate).count(), 1, PLAYED_POLL_MS)));
}

// Any other PCM plays on by itself until about a period is left, then it is drained
// without blocking: the thread waits in poll until the drain has ended.
void AlsaWaveDevice::drain_written(std::unique_lock<std::mutex> &lock) {
    const uint64_t queued = device_written_ - played_.likely();
    if (queued > period_frames_) {
        sleep(lock, false,
              static_cast<int>(std::clamp<int64_t>(frames_to_ms(queued - period_frames_, format_.sample_rate).count(),
                                                   1, PLAYED_POLL_MS)));
        return;
    }
    const int drained = alsa_->snd_pcm_drain(pcm_);
    if (drained < 0 && drained != -EAGAIN) {
        fail();
        return;
    }
    finish_drain();
}

void AlsaWaveDevice::stop_pcm() {
    const snd_pcm_state_t state = alsa_->snd_pcm_state(pcm_);
    if (state != SND_PCM_STATE_OPEN && state != SND_PCM_STATE_SETUP &&
        (state != SND_PCM_STATE_PREPARED || device_written_ > played_.surely())) {
        alsa_->snd_pcm_drop(pcm_);
    }
}

// Once a drain has ended, every frame written has played.
void AlsaWaveDevice::finish_drain() {
    const snd_pcm_state_t state = alsa_->snd_pcm_state(pcm_);
    if (state == SND_PCM_STATE_DRAINING) {
        return;
    }
    played_.reached(device_written_);
    complete_played();
}

// Takes both measures of the played position: a last buffer waits for the two to agree.
void AlsaWaveDevice::update_played() {
    const snd_pcm_state_t state = alsa_->snd_pcm_state(pcm_);
    if (state == SND_PCM_STATE_DISCONNECTED) {
        fail();
        return;
    }
    if (state == SND_PCM_STATE_XRUN) {
        played_.reached(device_written_);
        alsa_->snd_pcm_prepare(pcm_);
        complete_played();
        return;
    }
    const snd_pcm_sframes_t free_frames = alsa_->snd_pcm_avail_update(pcm_);
    if (free_frames >= 0) {
        measure_room(free_frames);
    }
    snd_pcm_sframes_t delay = 0;
    if (alsa_->snd_pcm_delay(pcm_, &delay) == 0) {
        const uint64_t buffered =
            std::clamp<snd_pcm_sframes_t>(delay, 0, static_cast<snd_pcm_sframes_t>(device_written_));
        played_.measure_delay(device_written_ - buffered);
    } else {
        played_.measure_delay(played_.by_room()); // without a delay the room is the only measure
    }
    complete_played();
}

// What the PCM no longer holds has played, or is about to.
void AlsaWaveDevice::measure_room(snd_pcm_sframes_t free_frames) {
    const uint64_t held =
        std::min<uint64_t>(buffer_frames_ - std::min<uint64_t>(free_frames, buffer_frames_), device_written_);
    played_.measure_room(device_written_ - held);
}

// A buffer that more audio follows is given back by the likely position: the PCM plays
// on into the audio behind it. The one that ends the audio written so far is given back
// only once it has surely played, since a caller may stop the PCM as soon as it has it.
uint64_t AlsaWaveDevice::played_for(const Job &job) const {
    return job.device_end < audio_end_ ? played_.likely() : played_.surely();
}

void AlsaWaveDevice::complete_played() {
    const bool returned_awaited = give_back_played(
        in_flight_, [this](const Job &job) { return played_for(job); }, awaited_, source_completed_);
    // Only the waiter's own buffer wakes it: waking for every buffer would cost a
    // wake-up each when the waiter wants a later one.
    if (returned_awaited) {
        returned_.signal();
    }
}

void AlsaWaveDevice::start_if_stopped() {
    // A stream shorter than the start threshold would otherwise never begin.
    if (alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && device_written_ > played_.surely()) {
        alsa_->snd_pcm_start(pcm_);
    }
}

void AlsaWaveDevice::pause_output() {
    if (paused_) {
        return;
    }
    paused_ = true;
    if (alsa_->snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) {
        return; // nothing is playing; the thread just stops feeding
    }
    if (!can_pause_ || alsa_->snd_pcm_pause(pcm_, 1) < 0) {
        rewind();
    }
}

void AlsaWaveDevice::restart_output() {
    if (!paused_) {
        return;
    }
    paused_ = false;
    if (alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_PAUSED && alsa_->snd_pcm_pause(pcm_, 0) < 0) {
        rewind();
    }
}

// Stops the PCM and puts back every frame it had not played yet, so that a device
// that cannot pause still resumes exactly where it stopped.
void AlsaWaveDevice::rewind() {
    update_played();
    alsa_->snd_pcm_drop(pcm_);
    alsa_->snd_pcm_prepare(pcm_);
    const uint64_t played = played_.likely();
    auto rewind_job = [played](Job &job, uint64_t device_end) {
        job.position = played_source_position(job, played, device_end);
        job.started = false;
    };
    RingQueue<Job> queue;
    for (std::size_t i = 0; i < in_flight_.size(); ++i) {
        rewind_job(in_flight_[i], in_flight_[i].device_end);
        queue.push_back(in_flight_[i]);
    }
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        if (i == 0) {
            rewind_job(jobs_[0], device_written_);
        }
        queue.push_back(jobs_[i]);
    }
    jobs_ = std::move(queue);
    in_flight_.clear();
    device_written_ = played;
    audio_end_ = played;
    played_.restart_at(played);
}

void AlsaWaveDevice::release_all() {
    give_back_all(in_flight_);
    give_back_all(jobs_);
    returned_.signal();
}

uint64_t AlsaWaveDevice::played_source_frames() const {
    uint64_t frames = source_completed_;
    const bool in_flight = !in_flight_.empty();
    const Job *job =
        in_flight ? &in_flight_.front() : (!jobs_.empty() && jobs_.front().started ? &jobs_.front() : nullptr);
    if (job == nullptr || played_.likely() <= job->device_start) {
        return frames;
    }
    const uint64_t device_end = in_flight ? job->device_end : device_written_;
    // The last buffer may wait for its end to have surely played: what has played of it is
    // never more than all of it.
    return frames + (played_source_position(*job, played_.likely(), device_end) >> 16);
}

} // namespace sotto::platform
