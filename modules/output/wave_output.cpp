#include "modules/output/wave_output.h"

#include <cstring>
#include <new>
#include <string>

#include "modules/output/wave_output_volume.h"
#include "platform/stream_naming.h"

namespace sotto {

using platform::HEADER_DONE;
using platform::HEADER_PREPARED;
using platform::PlatformResult;

namespace {

// How long a buffer may take beyond the audio queued up to its end before the device
// counts as stalled: room for a sound server's own latency and a busy machine.
constexpr uint32_t WAIT_MARGIN_MS = 1000;
// A device or sound server that is busy (many programs starting at once fill a server's
// queue of connections) is asked again every few milliseconds for up to 2 s.
constexpr uint32_t BUSY_RETRY_MS = 20;
// How long a busy device is asked again, the time its answers take included: a server
// that has stopped answering makes each attempt last its own time limit.
constexpr uint64_t BUSY_RETRY_LIMIT_MS = 2000;
constexpr uint32_t FLUSH_SETTLE_MS = 100;
constexpr uint32_t QUEUED = 1; // the user word of a header queued on the device
constexpr char DEVICE_LOST_CATEGORY[] = "cannot write to sound device";

void on_playback_rate(void *user_data, const char *name, const void *value) {
    (void)name;
    static_cast<WaveOutput *>(user_data)->playback_rate_changed(static_cast<const int32_t *>(value));
}

} // namespace

WaveOutput::WaveOutput(std::unique_ptr<platform::SoundSystem> system, uint32_t device_id, ModuleEntry *entry,
                       Engine *engine, std::string device_name)
    : entry_(entry), engine_(engine), system_(std::move(system)), device_id_(device_id),
      device_name_(std::move(device_name)) {
    watch_playback_rate();
}

WaveOutput::~WaveOutput() {
    if (engine_ != nullptr && rate_watch_ != nullptr && engine_->services.engine_unwatch != nullptr) {
        engine_->services.engine_unwatch(engine_, rate_watch_);
    }
    // The device must not keep buffers that are about to be freed.
    close_device();
    mixer_.close();
}

void WaveOutput::watch_playback_rate() {
    if (engine_ == nullptr || engine_->services.engine_watch == nullptr) {
        return;
    }
    engine_->services.engine_watch(engine_, PLAYBACK_RATE_PROPERTY, this, on_playback_rate, &rate_watch_);
}

void WaveOutput::playback_rate_changed(const int32_t *rate) {
    if (device_ == nullptr) {
        return;
    }
    uint32_t factor = 0;
    if (rate != nullptr) {
        // The watcher's value is an integer only for an integer property; a text set
        // under this name is not a rate.
        int32_t value = 0;
        auto get = engine_ != nullptr ? engine_->services.engine_get_integer : nullptr;
        if (get != nullptr && get(engine_, PLAYBACK_RATE_PROPERTY, &value) != STATUS_OK) {
            return;
        }
        factor = static_cast<uint32_t>(get != nullptr ? value : *rate);
    }
    device_->set_playback_rate(factor);
    playback_rate_ = factor == 0 ? platform::NORMAL_RATE : factor;
}

void WaveOutput::report(const char *category, const char *message) const {
    if (engine_ == nullptr || engine_->error_callback == nullptr) {
        return;
    }
    engine_->error_callback(engine_->user_data, entry_ != nullptr ? entry_->number : 0, 0, category, message);
}

int32_t WaveOutput::open() {
    close_device();
    mixer_.close();
    next_header_ = 0;
    frames_written_ = 0;
    sample_rate_ = 0;
    channels_ = 0;
    volume_ = 0;
    muted_ = false;
    paused_ = false;
    balance_ = 0.5f;
    capabilities_ = CAPABILITIES;
    device_lost_ = false;

    const int32_t status = open_device(44100, 2);
    if (status != STATUS_OK) {
        return status;
    }
    for (DeviceBuffer &buffer : buffers_) {
        buffer.header.user = 0;
        buffer.header.flags.store(0);
    }
    mixer_searched_ = false;
    return STATUS_OK;
}

// The mixer is searched for the first time the master volume is set or read after an
// open, not by the open itself: most runs never touch it, and with a sound server
// opening it is one more connection before the first sound.
MasterVolume &WaveOutput::master_volume() {
    if (!mixer_searched_ && device_ != nullptr) {
        mixer_searched_ = true;
        const int32_t code = mixer_.open(*system_, *device_, [this](const char *text) { report(text, ""); });
        if (code != 0) {
            report("cannot open mixer", std::to_string(code).c_str());
        }
    }
    return mixer_;
}

int32_t WaveOutput::close() {
    close_device();
    mixer_.close();
    return STATUS_OK;
}

int32_t WaveOutput::open_device(uint32_t sample_rate, uint32_t channels) {
    const platform::PcmFormat format{sample_rate, channels};
    if (device_ != nullptr) {
        if (sample_rate == sample_rate_ && channels == channels_) {
            return STATUS_OK;
        }
        // Played out first, then the same device takes the new format where it can: with
        // a sound server that keeps the connection instead of making a new one.
        drain();
        frames_written_ = 0;
        if (device_->reformat(format) == PlatformResult::ok) {
            device_->set_playback_rate(platform::NORMAL_RATE); // as a newly opened device
            playback_rate_ = platform::NORMAL_RATE;
            sample_rate_ = sample_rate;
            channels_ = channels;
            return STATUS_OK;
        }
        release_device();
    }
    playback_rate_ = platform::NORMAL_RATE; // a new device plays at normal speed
    const uint64_t first_attempt_ms = system_->monotonic_ms();
    for (;;) {
        PlatformResult result = open_chosen_device(format);
        if (result == PlatformResult::ok && device_ != nullptr) {
            break;
        }
        device_.reset();
        if (result == PlatformResult::already_allocated) {
            // A stop signal ends the waiting at once (the sleep returns on a signal).
            if (interrupted()) {
                return STATUS_DEVICE_BUSY;
            }
            system_->sleep(BUSY_RETRY_MS);
            if (system_->monotonic_ms() - first_attempt_ms >= BUSY_RETRY_LIMIT_MS || interrupted()) {
                return STATUS_DEVICE_BUSY;
            }
            continue;
        }
        if (result == PlatformResult::bad_device || result == PlatformResult::no_driver) {
            return STATUS_BAD_DEVICE;
        }
        return STATUS_OPEN_FAILED;
    }

    uint32_t word = 0;
    const bool read = device_->volume(word) == PlatformResult::ok;
    if (muted_) {
        // A reopened device stays silent; the volume and balance to restore on unmute
        // are kept, not replaced by the silent device's.
        device_->set_volume(0);
    } else {
        if (read) {
            volume_ = word;
        }
        balance_ = read ? balance_of_volume_word(word) : 0.5f;
    }
    sample_rate_ = sample_rate;
    channels_ = channels;
    named_stream_.clear();
    return STATUS_OK;
}

// Tells the device the name of the stream its audio comes from whenever that changes:
// the engine's input is the stream being decoded into this write.
void WaveOutput::name_playing_stream() {
    const char *stream = engine_ != nullptr && engine_->input != nullptr ? engine_->input->name : nullptr;
    const char *name = stream != nullptr ? stream : "-";
    if (named_stream_ != name) {
        named_stream_ = name;
        device_->name_stream(platform::stream_media_name(name));
    }
}

PlatformResult WaveOutput::open_chosen_device(const platform::PcmFormat &format) {
    return device_name_.empty() ? system_->open(device_id_, format, device_)
                                : system_->open_named(device_name_, format, device_);
}

bool WaveOutput::interrupted() const { return engine_ != nullptr && engine_interrupted(engine_) != 0; }

void WaveOutput::device_failed() {
    if (!device_lost_) {
        device_lost_ = true;
        report(DEVICE_LOST_CATEGORY, "the sound device was lost");
    }
}

// The longest a queued buffer can take to come back: the audio queued up to the end of
// the queue, at the current playback rate, plus the margin.
uint32_t WaveOutput::wait_limit_ms() {
    uint32_t queued_ms = 0;
    delay(queued_ms);
    return static_cast<uint32_t>(uint64_t{queued_ms} * platform::NORMAL_RATE / playback_rate_) + WAIT_MARGIN_MS;
}

bool WaveOutput::awaiting(const platform::WaveHeader &header) const {
    return device_ != nullptr && header.has(HEADER_PREPARED) && header.user == QUEUED && !header.has(HEADER_DONE);
}

// Blocks until the device gives `header` back. A signal that ends the wait goes back to
// waiting unless it interrupted the engine. A device that does not give it back within
// the limit (or an interrupted engine) is stopped, so that it lets go of every buffer
// before one is reused, reallocated or freed.
void WaveOutput::await(const platform::WaveHeader &header) {
    PlatformResult result = PlatformResult::interrupted;
    while (result == PlatformResult::interrupted && !interrupted()) {
        result = device_->wait(header, wait_limit_ms());
    }
    if (result == PlatformResult::device_lost) {
        device_failed();
    }
    if (!header.has(HEADER_DONE)) {
        device_->reset();
        frames_written_ = 0;
    }
}

void WaveOutput::wait_for(DeviceBuffer &buffer) {
    platform::WaveHeader &header = buffer.header;
    if (awaiting(header)) {
        await(header);
    }
    if (header.has(HEADER_PREPARED)) {
        header.user = 0;
        header.clear(HEADER_DONE);
    }
}

void WaveOutput::drain() {
    if (paused_) {
        if (device_ != nullptr) {
            device_->restart();
        }
        paused_ = false;
    }
    if (device_ != nullptr) {
        device_->play_out();
    }
    for (DeviceBuffer &buffer : buffers_) {
        wait_for(buffer);
    }
}

void WaveOutput::unprepare(DeviceBuffer &buffer) {
    if (buffer.header.has(HEADER_PREPARED) && device_ != nullptr) {
        device_->unprepare(buffer.header);
    }
    buffer.header.flags.store(0);
}

void WaveOutput::close_device() {
    if (device_ == nullptr) {
        return;
    }
    drain();
    release_device();
}

void WaveOutput::release_device() {
    device_->reset();
    frames_written_ = 0;
    for (DeviceBuffer &buffer : buffers_) {
        if (buffer.header.has(HEADER_PREPARED)) {
            unprepare(buffer);
        }
    }
    device_.reset();
}

// With every buffer queued, waits until a batch of them is free rather than the next
// one only: the decoder then fills them in a burst, and the device wakes this thread
// once per batch instead of once per buffer. The rest of the ring stays queued.
void WaveOutput::wait_for_batch() {
    const platform::WaveHeader &last = buffers_[(next_header_ + REFILL_BATCH - 1) % BUFFER_COUNT].header;
    // The ring is written in order, so a queued buffer there is newer than the next one.
    if (awaiting(buffers_[next_header_].header) && awaiting(last)) {
        await(last);
    }
}

void *WaveOutput::get_buffer(uint32_t min_bytes) {
    DeviceBuffer &buffer = buffers_[next_header_];
    platform::WaveHeader &header = buffer.header;
    if (header.has(HEADER_PREPARED)) {
        wait_for_batch();
        wait_for(buffer);
    }
    if (buffer.memory != nullptr && header.length >= min_bytes) {
        return buffer.memory.get();
    }
    unprepare(buffer);
    buffer.memory.reset();
    header.data = nullptr;
    header.loops = 0;
    header.length = min_bytes;
    buffer.memory.reset(new (std::nothrow) uint8_t[min_bytes]);
    if (buffer.memory == nullptr) {
        header.length = 0;
        return nullptr;
    }
    header.data = buffer.memory.get();
    return header.data;
}

int32_t WaveOutput::write(const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels) {
    if (data == nullptr || device_ == nullptr || interrupted()) {
        return -1;
    }
    name_playing_stream();
    DeviceBuffer &buffer = buffers_[next_header_];
    if (data != buffer.memory.get()) {
        // PCM that was not decoded into the buffer handed out: copy it in, so that the
        // device plays what was written.
        void *memory = get_buffer(bytes);
        if (memory == nullptr) {
            return -1;
        }
        std::memcpy(memory, data, bytes);
    }
    platform::WaveHeader &header = buffer.header;
    if (!header.has(HEADER_PREPARED) && device_->prepare(header) != PlatformResult::ok) {
        return -1;
    }
    header.user = QUEUED;
    if (bytes < header.length) {
        header.length = bytes;
    }
    if (const PlatformResult result = device_->write(header); result != PlatformResult::ok) {
        if (result == PlatformResult::device_lost) {
            device_failed();
        }
        header.user = 0;
        return -1;
    }
    const uint32_t frame_bytes = bytes_per_sample * channels;
    if (frame_bytes != 0) {
        frames_written_ += bytes / frame_bytes;
    }
    next_header_ = (next_header_ + 1) % BUFFER_COUNT;
    return static_cast<int32_t>(bytes);
}

void WaveOutput::flush() {
    if (device_ != nullptr) {
        device_->reset();
    }
    // An interrupted engine is on its way out and must not linger.
    if (!interrupted()) {
        system_->sleep(FLUSH_SETTLE_MS);
    }
    frames_written_ = 0;
    drain();
}

void WaveOutput::set_device_volume(uint32_t word) {
    if (device_ != nullptr) {
        device_->set_volume(word);
    }
}

void WaveOutput::apply_volume(const OutputControl &record, uint32_t mask) {
    if (mask & CONTROL_BALANCE) {
        balance_ = balance_from_percent(record.balance);
    }
    if (mask & CONTROL_VOLUME) {
        volume_ = volume_word_for_percent(record.volume, balance_);
    } else if (mask & CONTROL_BALANCE) {
        volume_ = volume_word_for_balance(volume_, balance_);
    }
    if ((mask & (CONTROL_VOLUME | CONTROL_BALANCE)) && !muted_) {
        set_device_volume(volume_);
    }
}

int32_t WaveOutput::control(const OutputControl *record, uint32_t mask) {
    if (mask & CONTROL_FLUSH) {
        flush();
    }
    // Nothing may follow the end of a stream for a while: let the device play all of it
    // rather than hold back its last period for more.
    if ((mask & CONTROL_STREAM_END) && device_ != nullptr) {
        device_->play_out();
    }
    if ((mask & CONTROL_PAUSE) && !paused_ && device_ != nullptr) {
        device_->pause();
        paused_ = true;
    }
    if ((mask & CONTROL_RESUME) && paused_) {
        if (device_ != nullptr) {
            device_->restart();
        }
        paused_ = false;
    }
    // The remaining requests carry their values in the record; without one only the
    // stream end (which needs nothing) can be meant.
    if (record != nullptr && (mask & (CONTROL_CHANNELS | CONTROL_FORMAT))) {
        open_device(record->sample_rate, record->channels);
    }
    if (mask & CONTROL_MUTE) {
        muted_ = true;
        set_device_volume(0);
    }
    if (mask & CONTROL_UNMUTE) {
        muted_ = false;
        set_device_volume(volume_);
    }
    if (record != nullptr && (mask & CONTROL_MIXER_LEVEL)) {
        master_volume().set_level(record->mixer_level);
    }
    if (record != nullptr) {
        apply_volume(*record, mask);
    }
    return STATUS_OK;
}

int32_t WaveOutput::inquire(OutputControl *record, uint32_t mask) {
    if (record == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    if (mask & CONTROL_MIXER_LEVEL) {
        master_volume().read_level(record->mixer_level);
    }
    if (mask & CONTROL_VOLUME) {
        record->volume = percent_of_volume_word(volume_);
    }
    if (mask & CONTROL_BALANCE) {
        record->balance = static_cast<uint32_t>(balance_ * 100.0f);
    }
    return STATUS_OK;
}

int32_t WaveOutput::delay(uint32_t &milliseconds) {
    milliseconds = 0;
    uint32_t played = 0;
    if (device_ == nullptr || sample_rate_ == 0) {
        return STATUS_OK;
    }
    if (const PlatformResult result = device_->position(played); result != PlatformResult::ok) {
        if (result == PlatformResult::device_lost) {
            device_failed();
        }
        return STATUS_OK;
    }
    if (frames_written_ > played) {
        milliseconds = static_cast<uint32_t>(uint64_t{frames_written_ - played} * 1000 / sample_rate_);
    }
    return STATUS_OK;
}

} // namespace sotto
