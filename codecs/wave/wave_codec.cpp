// The WAVE codec: finds the sample data of a RIFF/WAVE stream (RF64 and RIFX too) and
// delivers it as 16-bit PCM, decoding every encoding it knows on the way and handing
// MPEG audio to the MPEG decoder.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "codecs/wave/input_skip.h"
#include "codecs/wave/mpeg_in_wave.h"
#include "codecs/wave/pending_pcm.h"
#include "codecs/wave/riff_walk.h"
#include "codecs/wave/sample_data_reader.h"
#include "codecs/wave/wave_coding.h"
#include "modules/module_query.h"
#include "sotto/builtin.h"

namespace sotto {
namespace {

constexpr const char *stream_type = "audio/pcm";

constexpr DeviceDescription devices[] = {{"any wav stream", "", 0}};
constexpr ModuleIdentity identity{"WAVE Audio Codec", "Version 1.0", devices};

// One instance of the codec, reused for each stream it is started on. The layout kept in `samples`
// is the only record of the current coding, for MPEG too, so coding(), data_offset() and is_mpeg()
// describe a stream only once start() has prepared `samples` for it.
struct WaveCodec {
    Engine *engine = nullptr;
    CodecSettings settings{};
    bool started = false; // a stream's format was found and accepted
    WaveFormat format;
    SampleDataReader samples;
    PendingPcm mpeg_pending; // decoded MPEG frames not yet delivered
    std::unique_ptr<MpegInWave> mpeg;

    const WaveCoding &coding() const { return samples.layout().coding; }
    uint64_t data_offset() const { return samples.layout().data_offset; }
    bool is_mpeg() const { return coding().encoding == WaveEncoding::mpeg; }
};

WaveCodec *as_codec(void *instance) { return static_cast<WaveCodec *>(instance); }

bool is_generic_type(std::string_view type) { return type == "audio/unknown" || type == "audio" || type == "unknown"; }

// Looks only at what follows the last dot, so "a.b.wav" counts and a name without a dot does not.
bool has_wav_extension(const char *name) {
    if (name == nullptr) return false;
    const std::string_view text(name);
    const std::size_t dot = text.rfind('.');
    return dot != std::string_view::npos && text.substr(dot + 1) == "wav";
}

// A WAVE type is enough by itself; a generic type says too little, so the stream's name has to
// settle it.
int32_t probe(const char *mime_type, const char *stream_name) {
    if (mime_type == nullptr) return STATUS_FAILED;
    const std::string_view type(mime_type);
    if (type == "audio/wave" || type == "audio/x-wave") return STATUS_OK;
    if (is_generic_type(type) && has_wav_extension(stream_name)) return STATUS_OK;
    return STATUS_FAILED;
}

int32_t query(ModuleInfo *info, uint32_t flags) {
    return answer_codec_query(identity, info, flags, pcm_block_bytes, 0);
}

int32_t new_instance(void **out, const char *, const char *, ModuleEntry *, Engine *engine) {
    if (out == nullptr) return STATUS_BAD_PARAMETER;
    auto *codec = new (std::nothrow) WaveCodec;
    *out = codec;
    // By now `*out` is null, so a caller never finds a stale pointer after a failed allocation.
    if (codec == nullptr) return STATUS_NO_MEMORY;
    codec->engine = engine;
    return STATUS_OK;
}

int32_t delete_instance(void *instance) {
    delete as_codec(instance);
    return STATUS_OK;
}

// Readies the MPEG decoder for the stream whose layout `samples` already holds. The decoder object
// stays from one start to the next, and the input must stand at the first data byte before it is
// started.
int32_t start_mpeg(WaveCodec &codec) {
    if (codec.mpeg == nullptr) codec.mpeg.reset(new (std::nothrow) MpegInWave);
    if (codec.mpeg == nullptr) return STATUS_NO_MEMORY;
    int32_t status = advance_input_to(codec.engine, codec.data_offset());
    if (status == STATUS_OK) status = codec.mpeg->start(codec.engine, codec.settings);
    if (status != STATUS_OK) return status;
    // Sized in samples, not bytes, for one whole decoded block, because refill_from_mpeg lets the
    // decoder write straight into this storage.
    codec.mpeg_pending.samples.resize(codec.mpeg->block_bytes() / pcm_sample_bytes);
    return STATUS_OK;
}

int32_t start(void *instance, const char *, const char *) {
    WaveCodec &codec = *as_codec(instance);
    // Cleared before anything can fail: scan, decode and seek_sample check this flag, so an
    // instance whose start failed refuses them instead of working on a half-prepared stream.
    codec.started = false;
    codec.mpeg_pending.clear();
    if (codec.engine == nullptr || codec.engine->input == nullptr) return STATUS_INTERNAL;
    WaveLayout layout;
    int32_t status = walk_riff_chunks(codec.engine, layout);
    if (status != STATUS_OK) return status;
    if (!layout.format) return STATUS_BAD_STREAM;
    const std::optional<WaveCoding> coding = plan_wave_coding(*layout.format, layout.order);
    if (!coding) return STATUS_BAD_STREAM;
    codec.format = *layout.format;
    const SampleLayout samples{*coding, layout.format->sample_rate, layout.data_offset, layout.data_size};
    // Has to come before the MPEG check, since is_mpeg() and the data offset used by start_mpeg
    // are read from the layout stored here.
    if (!codec.samples.prepare(codec.engine, samples)) return STATUS_NO_MEMORY;
    if (codec.is_mpeg()) status = start_mpeg(codec);
    if (status != STATUS_OK) return status;
    codec.started = true;
    return STATUS_OK;
}

// The header's byte rate; when it gives none, the rate the coding implies (none for
// MPEG, whose rate only the frames tell).
uint64_t byte_rate(const WaveCodec &codec) {
    if (codec.format.byte_rate != 0 || codec.is_mpeg()) return codec.format.byte_rate;
    // The product is taken in 64 bits before dividing. A mono IMA ADPCM stream at 22050 Hz with
    // blocks of 1024 bytes and 2041 frames gives 22050 * 1024 / 2041 = 11062 bytes per second.
    // unit_frames is at least 1 for every coding other than MPEG that plan_wave_coding returns.
    return uint64_t{codec.format.sample_rate} * codec.coding().unit_bytes / codec.coding().unit_frames;
}

int32_t scan(void *instance, CodecStreamInfo *info) {
    const WaveCodec &codec = *as_codec(instance);
    if (!codec.started) return STATUS_BAD_STREAM;
    const uint64_t data_bytes = codec.samples.data_bytes();
    const uint64_t rate = byte_rate(codec);
    info->changes = INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED;
    // The rate is 0 for MPEG when the header gives none; the duration is then reported as 0, which
    // also avoids dividing by zero. The cap keeps a huge value from wrapping in 32 bits.
    info->duration_ms = rate == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(data_bytes / rate * 1000, UINT32_MAX));
    info->sample_rate = codec.format.sample_rate;
    // In thousands of bits per second: 176400 bytes per second become 1411.
    info->bit_rate = static_cast<uint32_t>(std::min<uint64_t>(rate * 8 / 1000, UINT32_MAX));
    info->channels = codec.format.channels;
    info->mime_type = stream_type;
    return STATUS_OK;
}

// Decodes the next MPEG block into `mpeg_pending`. Call it only when nothing is pending, because
// the decoder overwrites that storage.
int32_t refill_from_mpeg(WaveCodec &codec, CodecStreamInfo *info) {
    // A seek before the data lands on the data's first byte.
    const int32_t skipped = advance_input_to(codec.engine, codec.data_offset());
    if (skipped != STATUS_OK) return skipped;
    PendingPcm &pending = codec.mpeg_pending;
    PcmBlock frame{};
    frame.data = pending.samples.data();
    frame.bytes_per_sample = pcm_sample_bytes;
    const int32_t status = codec.mpeg->decode(frame, info);
    if (status != STATUS_OK) return status;
    // The range is set only after a successful decode, so a failure leaves nothing new to deliver.
    // It counts single samples: 1152 stereo frames give an end of 2304.
    pending.next = 0;
    pending.end = std::size_t{frame.frames} * frame.channels;
    pending.channels = frame.channels;
    pending.sample_rate = frame.sample_rate;
    return STATUS_OK;
}

int32_t decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    WaveCodec &codec = *as_codec(instance);
    if (!codec.started) return STATUS_BAD_STREAM;
    if (!codec.is_mpeg()) {
        info->mime_type = stream_type;
        info->changes = 0;
        return codec.samples.decode(*pcm);
    }
    // A successful refill may still bring no samples, so this repeats until there is something to
    // deliver or a refill fails, whose status the caller gets.
    while (codec.mpeg_pending.empty()) {
        const int32_t status = refill_from_mpeg(codec, info);
        if (status != STATUS_OK) return status;
    }
    codec.mpeg_pending.deliver(*pcm);
    return STATUS_OK;
}

// Does not move the input itself: it only discards PCM decoded from the old place, which would
// otherwise be played first, and tells the MPEG decoder the new position. The decoder may be left
// over from an earlier stream, hence the check of the current coding as well.
int32_t seek(void *instance, uint64_t position) {
    WaveCodec &codec = *as_codec(instance);
    codec.samples.drop_pending();
    codec.mpeg_pending.clear();
    if (codec.mpeg != nullptr && codec.is_mpeg()) codec.mpeg->seek(position);
    return STATUS_OK;
}

int32_t seek32(void *instance, uint32_t position) { return seek(instance, position); }

// To the unit that holds the frame, whose frames before it the next decode drops. MPEG
// data has no fixed number of frames per byte: it is not sought this way.
int32_t seek_sample(void *instance, uint64_t sample) {
    WaveCodec &codec = *as_codec(instance);
    if (!codec.started || codec.is_mpeg()) return STATUS_FAILED;
    return codec.samples.seek_frame(sample);
}

// Keeps the chosen settings even while there is no MPEG decoder, since start_mpeg passes them on
// when it starts one. The equalizer is kept as a pointer, not a copy, so the caller's storage must
// outlive its use here or be replaced by another call.
int32_t set_settings(void *instance, const CodecSettings *settings, uint32_t mask) {
    if (settings == nullptr) return STATUS_OK;
    WaveCodec &codec = *as_codec(instance);
    if (mask & SETTINGS_MONO_MODE) codec.settings.mono_mode = settings->mono_mode;
    if (mask & SETTINGS_RATE_REDUCTION) codec.settings.rate_reduction = settings->rate_reduction;
    if (mask & SETTINGS_EQUALIZER) codec.settings.equalizer = settings->equalizer;
    if (codec.mpeg != nullptr) codec.mpeg->set_settings(codec.settings, mask);
    return STATUS_OK;
}

// Answers for the mono mode only; the other fields keep what the caller had in them.
int32_t get_settings(void *instance, CodecSettings *settings, uint32_t mask) {
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE))
        settings->mono_mode = as_codec(instance)->settings.mono_mode;
    return STATUS_OK;
}

} // namespace
} // namespace sotto

// Fills the table through which the engine reaches this codec. It is reset first, so an entry not
// assigned below stays null. The 32-bit seek entry widens its position and shares the code of the
// 64-bit one.
extern "C" int32_t wave_codec_register(CodecModule *descriptor) {
    if (descriptor == nullptr) return STATUS_BAD_PARAMETER;
    *descriptor = CodecModule{};
    descriptor->version = MODULE_INTERFACE_VERSION;
    descriptor->probe = sotto::probe;
    descriptor->query = sotto::query;
    descriptor->new_instance = sotto::new_instance;
    descriptor->delete_instance = sotto::delete_instance;
    descriptor->decode = sotto::decode;
    descriptor->scan = sotto::scan;
    descriptor->start = sotto::start;
    descriptor->seek = sotto::seek32;
    descriptor->seek64 = sotto::seek;
    descriptor->seek_sample = sotto::seek_sample;
    descriptor->set_settings = sotto::set_settings;
    descriptor->get_settings = sotto::get_settings;
    return STATUS_OK;
}
