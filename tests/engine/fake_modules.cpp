/*
 * Implements scripted input, codec and output modules as tables of plain functions. Creating an
 * instance looks up the Recorder in the engine's user_data and keeps a pointer to it; later
 * operations reach it through the instance, note what they were asked and answer with the values
 * set there. A test must therefore attach the Recorder before it opens a module and keep it alive
 * until the instances are deleted. The builder functions at the end fill the tables, and the
 * variants start from a basic table and add or replace slots.
 */
#include "fake_modules.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace fakes {

// Separates the calls with single spaces, so a test can compare a whole sequence with one literal:
// "input.open" and "input.read" give "input.open input.read".
std::string Recorder::calls_joined() const {
    std::string joined;
    for (const std::string &call : calls) {
        joined += joined.empty() ? call : " " + call;
    }
    return joined;
}

namespace {

// State behind the void pointer that the engine hands back to each operation. Keeping the recorder
// here means that a later change of user_data does not redirect an existing instance.
struct Instance {
    Recorder *recorder;
    Engine *engine;
    std::string name;
    // Offset of the next byte to read; used by the input fakes.
    uint64_t position = 0;
    // Stays null except in the watching output, which needs it again to unwatch.
    PropertyWatcher *watcher = nullptr;
};

// The cast checks nothing, so user_data must point to a Recorder whenever a module instance is
// created.
Recorder &recorder_of(Engine *engine) { return *static_cast<Recorder *>(engine->user_data); }
Instance &as_instance(void *instance) { return *static_cast<Instance *>(instance); }
Recorder &rec(void *instance) { return *as_instance(instance).recorder; }

// Notes `call` and answers `status`: the whole of the fakes' simplest operations.
int32_t record_call(void *instance, const char *call, int32_t status = STATUS_OK) {
    rec(instance).calls.push_back(call);
    return status;
}

// Shared constructor of the three kinds. The call is noted before the status is looked at, so a
// refused creation shows up in the log too. Opening "in" is logged as "input.new(in)", and a null
// name leaves the parentheses empty.
int32_t create(const char *kind, void **instance, const char *name, Engine *engine, int32_t status) {
    Recorder &r = recorder_of(engine);
    r.calls.push_back(std::string(kind) + ".new(" + (name != nullptr ? name : "") + ")");
    // A scripted failure allocates nothing and hands back null, so there is no instance to delete
    // afterwards.
    if (status != STATUS_OK) {
        *instance = nullptr;
        return status;
    }
    *instance = new Instance{&r, engine, name != nullptr ? name : ""};
    return STATUS_OK;
}

int32_t destroy(const char *kind, void *instance) {
    // Must come before the delete, because the recorder is found through the instance.
    rec(instance).calls.push_back(std::string(kind) + ".delete");
    delete &as_instance(instance);
    return STATUS_OK;
}

// Input module.

int32_t input_new(void **instance, const char *name, ModuleEntry *, Engine *engine) {
    // No instance exists yet, so the scripted status has to come from the engine's Recorder.
    return create("input", instance, name, engine, recorder_of(engine).input_new_status);
}
int32_t input_delete(void *instance) { return destroy("input", instance); }
int32_t input_open(void *instance) {
    rec(instance).calls.push_back("input.open");
    // Rewinds even when the scripted status is a failure, so an instance opened again reads from
    // the start.
    as_instance(instance).position = 0;
    return rec(instance).input_open_status;
}
int32_t input_close(void *instance) { return record_call(instance, "input.close"); }
// Reads all or nothing. With 1000 bytes of data and position 998, a request for 4 would end at
// 1002, so it returns 0 and the position stays 998; a request for 2 succeeds and moves it to 1000.
int32_t input_read(void *instance, void *buffer, uint32_t count) {
    Instance &in = as_instance(instance);
    in.recorder->calls.push_back("input.read");
    // A scripted error leaves both the buffer and the position untouched, but the call has already
    // been noted.
    if (in.recorder->input_read_status < 0) {
        return in.recorder->input_read_status;
    }
    const std::vector<uint8_t> &data = in.recorder->input_data;
    // A non-zero input_size64 takes the place of the real length, so a test can pretend to have a
    // huge input without allocating it.
    const uint64_t end = in.recorder->input_size64 != 0 ? in.recorder->input_size64 : data.size();
    if (in.position + count > end) {
        return 0;
    }
    auto *out = static_cast<uint8_t *>(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = in.position + i;
        // Offsets between the real data and the pretended end read as zero instead of running off
        // the vector.
        out[i] = at < data.size() ? data[at] : 0;
    }
    in.position += count;
    return static_cast<int32_t>(count);
}
// Hands over at most 7 bytes a call, and what is left at the end.
int32_t input_read_some(void *instance, void *buffer, uint32_t count) {
    Instance &in = as_instance(instance);
    const uint64_t end = in.recorder->input_data.size();
    // The subtraction is unsigned, so a position beyond the end is caught first; it would
    // otherwise wrap to a huge remainder.
    const auto left = static_cast<uint32_t>(end > in.position ? end - in.position : 0);
    // With 10 bytes of data and requests for 64, successive calls give 7, then 3, then 0.
    const uint32_t given = std::min({count, left, uint32_t{7}});
    const int32_t n = given == 0 ? 0 : input_read(instance, buffer, given);
    in.recorder->calls.back() = "input.read_some";
    return n;
}
// Seeks go into lists of their own and not into calls, so they never appear in calls_joined. The
// position is not checked here; a read that would pass the end returns 0.
int32_t input_seek64(void *instance, uint64_t position) {
    rec(instance).input_seeks64.push_back(position);
    as_instance(instance).position = position;
    return STATUS_OK;
}
uint64_t input_size64(void *instance) {
    const Recorder &r = rec(instance);
    // Same rule as the end used by input_read, so the reported size and the readable range agree.
    return r.input_size64 != 0 ? r.input_size64 : r.input_data.size();
}
int32_t input_seek(void *instance, uint32_t position) {
    rec(instance).input_seeks.push_back(position);
    as_instance(instance).position = position;
    return STATUS_OK;
}
uint32_t input_seekable(void *instance) { return rec(instance).input_seekable; }
// Reports the length of the real data even when input_size64 is set, so the two size slots can
// give different answers.
uint32_t input_size(void *instance) { return static_cast<uint32_t>(rec(instance).input_data.size()); }
int32_t input_command(void *instance, int32_t a, int32_t b, int32_t c) {
    rec(instance).calls.push_back("input.command");
    // The sum depends on all three arguments, so a caller can tell that each arrived: 1, 1, 1
    // gives 3.
    return a + b + c;
}

// Codec module.

int32_t codec_query(ModuleInfo *info, uint32_t flags) {
    // Writes just the fields that are asked for. There is no instance here and so no Recorder,
    // which is why the answers are fixed.
    if (flags & QUERY_BLOCK_SIZE) {
        info->block_size = 4608;
    }
    if (flags & QUERY_CODEC_FLAGS) {
        info->flags = 3;
    }
    return STATUS_OK;
}
// Logs the stream's name; the first name argument is ignored.
int32_t codec_new(void **instance, const char *, const char *stream_name, ModuleEntry *, Engine *engine) {
    return create("codec", instance, stream_name, engine, recorder_of(engine).codec_new_status);
}
int32_t codec_delete(void *instance) { return destroy("codec", instance); }

// Fills the block with the ramp 1, 2, 3 and so on across the interleaved samples. The default
// block of 16 frames and 2 channels writes 32 samples, or 64 bytes, so pcm->data must have room
// for that.
void fill_block(PcmBlock *pcm, const Block &block) {
    auto *samples = static_cast<int16_t *>(pcm->data);
    for (uint32_t i = 0; i < block.frames * block.channels; ++i) {
        samples[i] = static_cast<int16_t>(i + 1);
    }
    pcm->frames = block.frames;
    pcm->channels = block.channels;
    pcm->sample_rate = block.sample_rate;
}

// Plays one scripted block per call. The target buffer is noted even when no block is left, so
// decoded_into has one entry for each "codec.decode" in the log.
int32_t codec_decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    Instance &codec = as_instance(instance);
    Recorder &r = *codec.recorder;
    r.calls.push_back("codec.decode");
    r.decoded_into.push_back(pcm->data);
    if (r.blocks.empty()) {
        return STATUS_END_OF_INPUT;
    }
    // Copied, because pop_front destroys the element that front refers to.
    const Block block = r.blocks.front();
    r.blocks.pop_front();
    // Goes through the engine's service rather than the fake input, so a read made while decoding
    // takes the same route as a real codec's. The bytes are thrown away; on failure the block is
    // already used up and pcm keeps its old format.
    if (block.read_bytes != 0) {
        std::vector<uint8_t> bytes(block.read_bytes);
        const int32_t status = codec.engine->services.input_read(codec.engine, bytes.data(), block.read_bytes);
        if (status != STATUS_OK) {
            return status;
        }
    }
    // Set before the escape, so the stream information is filled in even when the block itself is
    // abandoned.
    info->duration_ms = r.duration_ms;
    info->bit_rate = r.bit_rate;
    if (block.escape) {
        // Owned memory on the way out must be released by the unwinding.
        auto scratch = std::make_unique<std::vector<int16_t>>(4096, 7);
        // Eight bytes are four samples of value 7, which leaves the block partly written when the
        // error is raised.
        std::memcpy(pcm->data, scratch->data(), 8);
        raise_decode_error(codec.engine);
    }
    fill_block(pcm, block);
    // The block is complete by now, so a scripted failure status still comes with filled samples
    // and format.
    return block.status;
}
int32_t codec_scan(void *instance, CodecStreamInfo *) {
    rec(instance).calls.push_back("codec.scan");
    // Fails every time and leaves the stream information untouched.
    return STATUS_FAILED;
}
// Ignores the position; the 64-bit variant below notes it before giving the same answer.
float codec_byte_to_fraction(void *instance, uint32_t) { return rec(instance).byte_fraction; }
float codec_time_to_byte(void *instance, float) { return rec(instance).time_to_byte; }
int32_t codec_start(void *instance, const char *mime_type, const char *stream_name) {
    // Null texts are replaced, since appending a null pointer to a string is undefined; two nulls
    // are logged as "codec.start(,)".
    rec(instance).calls.push_back(std::string("codec.start(") + (mime_type ? mime_type : "") + "," +
                                  (stream_name ? stream_name : "") + ")");
    return rec(instance).codec_start_status;
}
int32_t codec_stop(void *instance) { return record_call(instance, "codec.stop"); }
int32_t codec_seek_sample(void *instance, uint64_t sample) {
    rec(instance).sample_seeks.push_back(sample);
    return rec(instance).sample_seek_status;
}
int32_t codec_seek(void *instance, uint32_t position) {
    rec(instance).codec_seeks.push_back(position);
    return STATUS_OK;
}
int32_t codec_seek64(void *instance, uint64_t position) {
    rec(instance).codec_seeks64.push_back(position);
    return STATUS_OK;
}
float codec_byte_to_fraction64(void *instance, uint64_t position) {
    rec(instance).fraction_positions64.push_back(position);
    return rec(instance).byte_fraction;
}
int32_t codec_reset(void *instance) { return record_call(instance, "codec.reset"); }
int32_t codec_set_settings(void *instance, const CodecSettings *settings, uint32_t mask) {
    // Both lists grow together, so settings_masks[i] belongs to settings_pushed[i].
    rec(instance).settings_pushed.push_back(*settings);
    rec(instance).settings_masks.push_back(mask);
    return STATUS_OK;
}
int32_t codec_get_settings(void *instance, CodecSettings *, uint32_t) {
    return record_call(instance, "codec.get_settings");
}

// Output module.

int32_t output_new(void **instance, const char *name, ModuleEntry *, Engine *engine) {
    return create("output", instance, name, engine, recorder_of(engine).output_new_status);
}
int32_t output_delete(void *instance) { return destroy("output", instance); }
int32_t output_open(void *instance) { return record_call(instance, "output.open", rec(instance).output_open_status); }
int32_t output_close(void *instance) { return record_call(instance, "output.close"); }
int32_t output_write(void *instance, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
                     uint32_t sample_rate) {
    rec(instance).calls.push_back("output.write");
    // The pointer is kept for comparing addresses; the bytes are copied separately below, since
    // the caller may reuse its buffer after the call.
    rec(instance).writes.push_back({data, bytes, bytes_per_sample, channels, sample_rate});
    const auto *first = static_cast<const uint8_t *>(data);
    rec(instance).written_bytes.insert(rec(instance).written_bytes.end(), first, first + bytes);
    return STATUS_OK;
}
void *output_get_buffer(void *instance, uint32_t min_bytes) {
    rec(instance).buffer_requests.push_back(min_bytes);
    // The requested size is noted but has no effect: each call returns the same 16384-byte array,
    // which belongs to the Recorder and so outlives the instance.
    return rec(instance).output_buffer.data();
}
int32_t output_control(void *instance, const OutputControl *control, uint32_t mask) {
    rec(instance).calls.push_back("output.control");
    // A null control is stored as a zeroed record; had_record tells it from a real record full of
    // zeros.
    rec(instance).controls.push_back({mask, control != nullptr ? *control : OutputControl{}, control != nullptr});
    return rec(instance).control_status;
}
int32_t output_inquire(void *instance, OutputControl *control, uint32_t) {
    rec(instance).calls.push_back("output.inquire");
    // A recognisable value, so a test can tell that its inquiry got through to this module.
    control->volume = 42;
    return STATUS_OK;
}
int32_t output_delay(void *instance, uint32_t *delay) {
    rec(instance).calls.push_back("output.delay");
    *delay = rec(instance).output_delay;
    // The delay has been written by now even if the scripted status is a failure.
    return rec(instance).delay_status;
}
uint32_t output_capabilities(void *instance) { return rec(instance).output_capabilities; }
int32_t output_command(void *instance, int32_t a, int32_t b, int32_t c) {
    rec(instance).calls.push_back("output.command");
    // A product, where the input fake returns a sum, so the two command routes can be told apart.
    return a * b * c;
}

// Does nothing; the watch needs a callback, but the tests look at the unwatching.
void rate_changed(void *, const char *, const void *) {}

int32_t watching_output_new(void **instance, const char *name, ModuleEntry *entry, Engine *engine) {
    const int32_t status = output_new(instance, name, entry, engine);
    // After a failed creation *instance is null, so taking the address of its watcher has to wait
    // for this check.
    if (status == STATUS_OK) {
        engine->services.engine_watch(engine, "OUTPUT.WAVE.PLAYBACK-RATE", nullptr, rate_changed,
                                      &as_instance(*instance).watcher);
    }
    return status;
}

int32_t watching_output_delete(void *instance) {
    Instance &out = as_instance(instance);
    // Must run before output_delete, which frees the instance holding the watcher. The status goes
    // to the Recorder because that survives the instance.
    out.recorder->unwatch_status_at_delete = out.engine->services.engine_unwatch(out.engine, out.watcher);
    return output_delete(instance);
}

} // namespace

int32_t probe_any(const char *) { return 0; }
// Accepts with 0. The length check keeps the pointer from moving before the start of a short name:
// "a.wav" has 5 characters and is compared from offset 1. The comparison is case-sensitive, so
// "A.WAV" is refused.
int32_t probe_wav(const char *name) {
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    return length >= 4 && std::strcmp(name + length - 4, ".wav") == 0 ? 0 : STATUS_FAILED;
}
int32_t probe_missing(const char *name) { return name == nullptr ? 0 : STATUS_FAILED; }
int32_t codec_probe_any(const char *, const char *) { return 0; }
int32_t codec_probe_unknown_mime(const char *mime_type, const char *) {
    return mime_type != nullptr && std::strcmp(mime_type, "audio/unknown") == 0 ? 0 : STATUS_FAILED;
}

void record_error(void *user_data, int32_t source, int32_t reserved, const char *category, const char *message) {
    Recorder &r = *static_cast<Recorder *>(user_data);
    r.errors.push_back(std::string(category) + ": " + message);
    // The extra entry makes any comparison with an exact error list fail when either word is not
    // zero.
    if (source != 0 || reserved != 0) {
        r.errors.push_back("unexpected source or reserved word");
    }
}

InputModule input_module() {
    // Slots not assigned below, such as read_some and the 64-bit ones, stay empty, and the
    // variants build on that.
    InputModule m{};
    m.version = MODULE_INTERFACE_VERSION;
    m.probe = probe_any;
    m.new_instance = input_new;
    m.delete_instance = input_delete;
    m.open = input_open;
    m.close = input_close;
    m.read = input_read;
    m.seek = input_seek;
    m.seekable = input_seekable;
    m.size = input_size;
    m.command = input_command;
    return m;
}

InputModule input_module_reading_some() {
    InputModule m = input_module();
    m.read_some = input_read_some;
    return m;
}

InputModule input_module64() {
    InputModule m = input_module();
    m.seek64 = input_seek64;
    m.size64 = input_size64;
    return m;
}

CodecModule codec_module() {
    CodecModule m{};
    m.version = MODULE_INTERFACE_VERSION;
    m.probe = codec_probe_any;
    m.query = codec_query;
    m.new_instance = codec_new;
    m.delete_instance = codec_delete;
    m.decode = codec_decode;
    m.scan = codec_scan;
    m.byte_to_fraction = codec_byte_to_fraction;
    m.time_to_byte_fraction = codec_time_to_byte;
    m.start = codec_start;
    m.stop = codec_stop;
    m.seek = codec_seek;
    m.reset = codec_reset;
    m.set_settings = codec_set_settings;
    m.get_settings = codec_get_settings;
    return m;
}

CodecModule codec_module_seeking_frames() {
    // Starts from the 64-bit table, so the 64-bit slots are filled here as well as seek_sample.
    CodecModule m = codec_module64();
    m.seek_sample = codec_seek_sample;
    return m;
}

CodecModule codec_module64() {
    CodecModule m = codec_module();
    m.byte_to_fraction64 = codec_byte_to_fraction64;
    m.seek64 = codec_seek64;
    return m;
}

OutputModule output_module() {
    OutputModule m{};
    m.version = MODULE_INTERFACE_VERSION;
    m.probe = probe_any;
    m.new_instance = output_new;
    m.delete_instance = output_delete;
    m.open = output_open;
    m.close = output_close;
    m.write = output_write;
    m.get_buffer = output_get_buffer;
    m.control = output_control;
    m.inquire = output_inquire;
    m.delay = output_delay;
    m.capabilities = output_capabilities;
    m.command = output_command;
    return m;
}

OutputModule watching_output_module() {
    OutputModule m = output_module();
    // Only creation and deletion differ; the remaining slots work unchanged because both kinds
    // share the same Instance.
    m.new_instance = watching_output_new;
    m.delete_instance = watching_output_delete;
    return m;
}

} // namespace fakes
