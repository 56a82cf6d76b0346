/*
 * Supplies an engine with an input that reads from memory and an output that collects samples,
 * then drives it step by step. The module callbacks are plain functions, so they find the current
 * stream and the Playback being filled through a SessionState hung on the engine's user_data. For
 * each stream, play points that state at its arguments, starts the input, calls decode_step until
 * the status ends the run, and copies the engine's final values before stopping the input. The
 * state is created before any module is registered and has to outlive the engine.
 */
#include "codec_session.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace sotto::testing {
namespace {

// The stream is borrowed, not owned. Position never passes the stream's size, which keeps the
// unsigned subtraction in left() from wrapping; the read and seek callbacks each uphold this.
struct Source {
    const PiecedStream *stream = nullptr;
    bool seekable = true;
    const char *mime_type = nullptr;
    uint64_t position = 0;
    uint64_t left() const { return stream->size() - position; }
};

struct SessionState {
    Source source;
    Playback *playback = nullptr;
};

SessionState &state_of(Engine *engine) { return *static_cast<SessionState *>(engine->user_data); }

// Input: the bytes in memory, all of a read or nothing, as the file input reads.
struct MemoryInput {
    // Both pointers are borrowed: the source lies inside the session's state, so deleting an
    // instance frees only this small record.
    Source *source;
    Engine *engine;
};

int32_t input_new(void **out, const char *, ModuleEntry *, Engine *engine) {
    *out = new MemoryInput{&state_of(engine).source, engine};
    return STATUS_OK;
}
int32_t input_delete(void *instance) {
    delete static_cast<MemoryInput *>(instance);
    return STATUS_OK;
}
Source &source_of(void *instance) { return *static_cast<MemoryInput *>(instance)->source; }
int32_t input_open(void *instance) {
    source_of(instance).position = 0;
    // As the file input offers the type its recogniser found.
    Engine *engine = static_cast<MemoryInput *>(instance)->engine;
    if (source_of(instance).mime_type != nullptr) engine->input->mime_type = source_of(instance).mime_type;
    return STATUS_OK;
}
int32_t input_close(void *) { return STATUS_OK; }
int32_t input_read(void *instance, void *buffer, uint32_t count) {
    Source &source = source_of(instance);
    // With 10 bytes left, a request for 16 returns 0 and moves to the end, so later reads also
    // return 0 until a seek.
    if (count > source.left()) {
        source.position = source.stream->size(); // a short read is lost, as on a pipe
        return 0;
    }
    source.stream->copy(source.position, static_cast<uint8_t *>(buffer), count);
    source.position += count;
    return static_cast<int32_t>(count);
}
// What a pipe has at hand: an odd and small number of bytes a call, so that the
// codecs' requests are filled in several pieces.
int32_t input_read_some(void *instance, void *buffer, uint32_t count) {
    Source &source = source_of(instance);
    // A 4096-byte request is met by four pieces of 997 and one of 108 if the caller keeps asking
    // for the rest. At the end of the stream the result is 0.
    const auto given = static_cast<uint32_t>(std::min<uint64_t>({count, source.left(), 997}));
    source.stream->copy(source.position, static_cast<uint8_t *>(buffer), given);
    source.position += given;
    return static_cast<int32_t>(given);
}
int32_t input_seek64(void *instance, uint64_t position) {
    Source &source = source_of(instance);
    // Seeking exactly to the end is allowed. A refused seek leaves the position as it was.
    if (!source.seekable || position > source.stream->size()) return STATUS_FAILED;
    source.position = position;
    return STATUS_OK;
}
int32_t input_seek(void *instance, uint32_t position) { return input_seek64(instance, position); }
uint32_t input_seekable(void *instance) { return source_of(instance).seekable ? INPUT_SEEKABLE : 0; }
uint64_t input_size64(void *instance) {
    const Source &source = source_of(instance);
    // An unseekable source reports size 0, since a pipe can't tell its length.
    return source.seekable ? source.stream->size() : 0;
}
uint32_t input_size(void *instance) {
    // Clamped rather than truncated: a 5 GiB stream reports 4294967295 here, not 1 GiB, while
    // input_size64 gives the exact size.
    return static_cast<uint32_t>(std::min<uint64_t>(input_size64(instance), UINT32_MAX));
}

InputModule memory_input() {
    InputModule module{};
    module.version = MODULE_INTERFACE_VERSION;
    module.probe = [](const char *) { return int32_t{STATUS_OK}; };
    module.new_instance = input_new;
    module.delete_instance = input_delete;
    module.open = input_open;
    module.close = input_close;
    module.read = input_read;
    module.read_some = input_read_some;
    module.seek = input_seek;
    module.seekable = input_seekable;
    module.size = input_size;
    module.seek64 = input_seek64;
    module.size64 = input_size64;
    return module;
}

// Output: keeps the blocks, starting a new run whenever the format changes.
int32_t output_new(void **out, const char *, ModuleEntry *, Engine *engine) {
    *out = engine;
    // The instance is the engine pointer itself. Nothing is allocated, which is why output_nothing
    // can serve as delete_instance.
    return STATUS_OK;
}
int32_t output_nothing(void *) { return STATUS_OK; }
int32_t output_write(void *instance, const void *data, uint32_t bytes, uint32_t, uint32_t channels, uint32_t rate) {
    Playback &playback = *state_of(static_cast<Engine *>(instance)).playback;
    // Only the last run is compared, so going from 44100 to 48000 and back to 44100 gives three
    // runs, keeping the order of the changes.
    if (playback.runs.empty() || playback.runs.back().channels != channels || playback.runs.back().sample_rate != rate)
        playback.runs.push_back({rate, channels, {}});
    std::vector<int16_t> &samples = playback.runs.back().samples;
    const std::size_t at = samples.size();
    // The data is taken as 16-bit samples, and resizing before the copy makes room for bytes / 2
    // of them.
    samples.resize(at + bytes / 2);
    std::memcpy(samples.data() + at, data, bytes / 2 * 2);
    return static_cast<int32_t>(bytes);
}
int32_t output_control(void *instance, const OutputControl *, uint32_t mask) {
    // One of these bits is enough to record the request, and the whole mask is kept. Other control
    // requests leave no trace.
    if (mask & (CONTROL_BYTES_PER_SAMPLE | CONTROL_CHANNELS | CONTROL_FORMAT))
        state_of(static_cast<Engine *>(instance)).playback->format_masks.push_back(mask);
    return STATUS_OK;
}

OutputModule capture_output() {
    OutputModule module{};
    module.version = MODULE_INTERFACE_VERSION;
    module.probe = [](const char *) { return int32_t{STATUS_OK}; };
    module.new_instance = output_new;
    module.delete_instance = output_nothing;
    module.open = output_nothing;
    module.close = output_nothing;
    module.write = output_write;
    module.control = output_control;
    return module;
}

// Decode errors and STATUS_AGAIN don't end a run; any other status besides STATUS_OK does.
bool keeps_playing(int32_t status) {
    return status == STATUS_OK || status == STATUS_DECODE_ERROR || status == STATUS_AGAIN;
}

std::map<std::string, std::string> string_tags(PropertyList *list) {
    std::map<std::string, std::string> tags;
    for (const char *name :
         {"id3/title", "id3/artist", "id3/album", "id3/year", "id3/comment", "id3/genre", "id3/track"}) {
        char text[1024];
        // A property that can't be fetched gets no map entry.
        if (property_get_string_bounded(list, name, text, sizeof text) == STATUS_OK) tags[name] = text;
    }
    return tags;
}

} // namespace

void PiecedStream::append(const std::vector<uint8_t> &bytes) {
    // Each piece starts where the stream ended so far, so pieces are contiguous and sorted by
    // start, as the binary search in copy requires.
    pieces_.push_back({size_, bytes.size(), bytes});
    size_ += bytes.size();
}

void PiecedStream::append_zeros(uint64_t count) {
    // An empty byte vector with a nonzero length marks a run of zeros.
    pieces_.push_back({size_, count, {}});
    size_ += count;
}

void PiecedStream::copy(uint64_t position, uint8_t *out, std::size_t count) const {
    // The last piece that starts at or before `position`.
    auto piece = std::prev(std::upper_bound(pieces_.begin(), pieces_.end(), position,
                                            [](uint64_t at, const Piece &p) { return at < p.start; }));
    // Walks on across piece borders. With 100 real bytes followed by zeros, copying 20 from
    // position 90 takes 10 from the first piece and 10 from the second. Nothing stops the walk at
    // the last piece, so callers must keep the range inside the stream.
    for (; count != 0; ++piece) {
        const uint64_t offset = position - piece->start;
        const auto taken = static_cast<std::size_t>(std::min<uint64_t>(count, piece->length - offset));
        if (piece->bytes.empty())
            std::memset(out, 0, taken);
        else
            std::memcpy(out, piece->bytes.data() + offset, taken);
        out += taken;
        position += taken;
        count -= taken;
    }
}

std::vector<int16_t> Playback::all_samples() const {
    std::vector<int16_t> all;
    for (const PcmRun &run : runs) all.insert(all.end(), run.samples.begin(), run.samples.end());
    return all;
}

std::vector<CodecRegistration> CodecSession::default_codecs() {
    return {flac_codec_register, vorbis_codec_register, opus_codec_register, wave_codec_register};
}

CodecSession::CodecSession(std::vector<CodecRegistration> codecs) {
    engine_new(&engine_);
    // Set before any module is registered or opened, as callbacks can reach their state only
    // through it.
    engine_->user_data = new SessionState;
    for (CodecRegistration fill : codecs) {
        CodecModule codec{};
        fill(&codec);
        register_codec_module(engine_, &codec);
    }
    const InputModule input = memory_input();
    register_input_module(engine_, &input);
    const OutputModule output = capture_output();
    register_output_module(engine_, &output);
    output_open(engine_, "capture", -1);
}

CodecSession::~CodecSession() {
    // The pointer is fetched while the engine exists and freed after it, so callbacks run during
    // engine_delete still find their state.
    auto *state = &state_of(engine_);
    engine_delete(engine_);
    delete state;
}

Playback CodecSession::play(const std::vector<uint8_t> &bytes, const std::string &name, const PlayOptions &options) {
    // The temporary stream lives until the inner play has returned.
    return play(PiecedStream(bytes), name, options);
}

Playback CodecSession::play(const PiecedStream &stream, const std::string &name, const PlayOptions &options) {
    Playback playback;
    SessionState &state = state_of(engine_);
    // Filled before the input is opened, because the callbacks read it. The :: on input_open below
    // selects the engine's function over the callback of that name.
    state.source = {&stream, options.seekable, options.mime_type, 0};
    state.playback = &playback;
    set_mono_mode(engine_, options.mono_mode);
    if (engine_->output->state != 1) output_start(engine_);
    ::input_open(engine_, name.c_str(), -1);
    playback.start_status = input_start(engine_);
    // Callers should check start_status first: end_status is still its default STATUS_OK here.
    if (playback.start_status != STATUS_OK) return playback;
    int32_t status = STATUS_OK;
    constexpr std::size_t step_limit = 1000000; // a codec that never ends fails the test, not the run
    for (std::size_t step = 0; keeps_playing(status) && step < step_limit; ++step) {
        // Equality makes this fire at most once: 0 acts before the first step, 5 after five steps,
        // and a stream that ends sooner never triggers it.
        if (options.action && step == options.steps_before_action) options.action(engine_);
        status = decode_step(engine_);
        playback.decode_errors += status == STATUS_DECODE_ERROR;
    }
    playback.end_status = status;
    playback.info = engine_->stream->info;
    playback.input_size = engine_->input->size64;
    playback.end_position = engine_->input->position64;
    // Copied out as strings, since info holds only a pointer to the properties.
    playback.tags = string_tags(engine_->stream->info.properties);
    input_stop(engine_);
    // Cleared after input_stop, so a block written while stopping still has a place to go.
    state.playback = nullptr;
    return playback;
}

} // namespace sotto::testing
