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
#include "codecs/wave/riff_walk.h"
#include "codecs/wave/unit_decoding.h"
#include "codecs/wave/wave_coding.h"
#include "modules/module_query.h"
#include "sotto/builtin.h"

namespace sotto {
namespace {

constexpr uint32_t block_bytes = 4096; // largest PCM byte count of one decode
constexpr uint32_t output_sample_bytes = 2;
constexpr const char *stream_type = "audio/pcm";

constexpr DeviceDescription devices[] = {{"any wav stream", "", 0}};
constexpr ModuleIdentity identity{"WAVE Audio Codec", "Version 1.0", devices};

// Decoded samples not yet delivered: a decode delivers at most one block, and one
// ADPCM block or MPEG frame may decode to more.
struct PendingPcm {
    std::vector<int16_t> samples;
    std::size_t next = 0; // first sample not yet delivered
    std::size_t end = 0;
    uint32_t channels = 0;
    uint32_t sample_rate = 0;

    bool empty() const { return next >= end; }
    void clear() { next = end = 0; }
};

struct WaveCodec {
    Engine *engine = nullptr;
    CodecSettings settings{};
    bool started = false; // a stream's format was found and accepted
    WaveFormat format;
    WaveCoding coding;
    std::optional<uint64_t> data_size;
    uint64_t data_offset = 0;
    std::vector<uint8_t> source; // encoded bytes of the units of one decode
    uint32_t units_per_decode = 0;
    PendingPcm pending;
    uint64_t frames_to_drop = 0; // of the next decoded unit, after a seek to a frame
    std::unique_ptr<MpegInWave> mpeg;

    bool is_mpeg() const { return coding.encoding == WaveEncoding::mpeg; }

    // The stream position where the samples end, when the stream says so: the end of
    // the data chunk, or of the input when that comes first.
    std::optional<uint64_t> data_end() const {
        std::optional<uint64_t> end;
        if (data_size) end = data_offset + *data_size;
        const uint64_t size = input_size(engine);
        if (size != 0) end = std::min(end.value_or(size), size);
        return end;
    }
};

WaveCodec *as_codec(void *instance) { return static_cast<WaveCodec *>(instance); }

bool is_generic_type(std::string_view type) { return type == "audio/unknown" || type == "audio" || type == "unknown"; }

bool has_wav_extension(const char *name) {
    if (name == nullptr) return false;
    const std::string_view text(name);
    const std::size_t dot = text.rfind('.');
    return dot != std::string_view::npos && text.substr(dot + 1) == "wav";
}

int32_t probe(const char *mime_type, const char *stream_name) {
    if (mime_type == nullptr) return STATUS_FAILED;
    const std::string_view type(mime_type);
    if (type == "audio/wave" || type == "audio/x-wave") return STATUS_OK;
    if (is_generic_type(type) && has_wav_extension(stream_name)) return STATUS_OK;
    return STATUS_FAILED;
}

int32_t query(ModuleInfo *info, uint32_t flags) { return answer_codec_query(identity, info, flags, block_bytes, 0); }

int32_t new_instance(void **out, const char *, const char *, ModuleEntry *, Engine *engine) {
    if (out == nullptr) return STATUS_BAD_PARAMETER;
    auto *codec = new (std::nothrow) WaveCodec;
    *out = codec;
    if (codec == nullptr) return STATUS_NO_MEMORY;
    codec->engine = engine;
    return STATUS_OK;
}

int32_t delete_instance(void *instance) {
    delete as_codec(instance);
    return STATUS_OK;
}

uint32_t frames_per_block(uint32_t channels) { return block_bytes / (channels * output_sample_bytes); }

// Sizes the buffers for the stream's coding: as many whole units per decode as fit in
// one block, and at least one.
bool prepare_buffers(WaveCodec &codec) {
    const WaveCoding &c = codec.coding;
    codec.units_per_decode = std::max<uint32_t>(1, frames_per_block(c.channels) / c.unit_frames);
    try {
        codec.source.resize(std::size_t{codec.units_per_decode} * c.unit_bytes);
        codec.pending.samples.resize(std::size_t{codec.units_per_decode} * c.unit_frames * c.channels);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int32_t start_mpeg(WaveCodec &codec) {
    if (codec.mpeg == nullptr) codec.mpeg.reset(new (std::nothrow) MpegInWave);
    if (codec.mpeg == nullptr) return STATUS_NO_MEMORY;
    int32_t status = advance_input_to(codec.engine, codec.data_offset);
    if (status == STATUS_OK) status = codec.mpeg->start(codec.engine, codec.settings);
    if (status != STATUS_OK) return status;
    codec.pending.samples.resize(codec.mpeg->block_bytes() / output_sample_bytes);
    return STATUS_OK;
}

int32_t start(void *instance, const char *, const char *) {
    WaveCodec &codec = *as_codec(instance);
    codec.started = false;
    codec.pending.clear();
    if (codec.engine == nullptr || codec.engine->input == nullptr) return STATUS_INTERNAL;
    WaveLayout layout;
    int32_t status = walk_riff_chunks(codec.engine, layout);
    if (status != STATUS_OK) return status;
    if (!layout.format) return STATUS_BAD_STREAM;
    const std::optional<WaveCoding> coding = plan_wave_coding(*layout.format, layout.order);
    if (!coding) return STATUS_BAD_STREAM;
    codec.format = *layout.format;
    codec.coding = *coding;
    codec.data_size = layout.data_size;
    codec.data_offset = layout.data_offset;
    status = codec.is_mpeg() ? start_mpeg(codec) : (prepare_buffers(codec) ? STATUS_OK : STATUS_NO_MEMORY);
    if (status != STATUS_OK) return status;
    codec.started = true;
    return STATUS_OK;
}

// The header's byte rate; when it gives none, the rate the coding implies (none for
// MPEG, whose rate only the frames tell).
uint64_t byte_rate(const WaveCodec &codec) {
    if (codec.format.byte_rate != 0 || codec.is_mpeg()) return codec.format.byte_rate;
    return uint64_t{codec.format.sample_rate} * codec.coding.unit_bytes / codec.coding.unit_frames;
}

int32_t scan(void *instance, CodecStreamInfo *info) {
    const WaveCodec &codec = *as_codec(instance);
    if (!codec.started) return STATUS_BAD_STREAM;
    const uint64_t end = codec.data_end().value_or(codec.data_offset);
    const uint64_t data_bytes = end > codec.data_offset ? end - codec.data_offset : 0;
    const uint64_t rate = byte_rate(codec);
    info->changes = INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED;
    info->duration_ms = rate == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(data_bytes / rate * 1000, UINT32_MAX));
    info->sample_rate = codec.format.sample_rate;
    info->bit_rate = static_cast<uint32_t>(std::min<uint64_t>(rate * 8 / 1000, UINT32_MAX));
    info->channels = codec.format.channels;
    info->mime_type = stream_type;
    return STATUS_OK;
}

// Reads up to `wanted` bytes of whole granules into the source area; `got` tells how
// many arrived. An input of unknown size (a pipe) hands over what it has until the
// request is filled or the input ends: an all-or-nothing request that ran past the
// end would lose the stream's last samples. A granule the input ends inside of is not
// a sample and is left out.
int32_t read_source(WaveCodec &codec, uint64_t wanted, std::size_t &got) {
    Engine *engine = codec.engine;
    got = 0;
    if (input_size(engine) != 0) {
        const int32_t status = engine->services.input_read(engine, codec.source.data(), static_cast<uint32_t>(wanted));
        if (status == STATUS_OK) got = static_cast<std::size_t>(wanted);
        return status;
    }
    int32_t status = STATUS_OK;
    while (got < wanted) {
        uint32_t arrived = 0;
        status = engine->services.input_read_some(engine, codec.source.data() + got,
                                                  static_cast<uint32_t>(wanted - got), &arrived);
        if (status != STATUS_OK || arrived == 0) break;
        got += arrived;
    }
    got -= got % codec.coding.granule_bytes;
    if (got == 0) return status == STATUS_OK ? STATUS_END_OF_INPUT : status;
    return STATUS_OK;
}

// After a seek into the middle of a unit, the rest of that unit is dropped.
int32_t align_to_unit(WaveCodec &codec) {
    const uint64_t position = input_position(codec.engine);
    const uint64_t into_unit = (position - codec.data_offset) % codec.coding.unit_bytes;
    if (into_unit == 0) return STATUS_OK;
    return advance_input_to(codec.engine, position + (codec.coding.unit_bytes - into_unit));
}

// The bytes to read for the next units: whole units where the data go on, and the
// whole granules of a last unit cut short.
uint64_t bytes_to_read(const WaveCodec &codec) {
    const uint64_t full = uint64_t{codec.units_per_decode} * codec.coding.unit_bytes;
    const std::optional<uint64_t> end = codec.data_end();
    if (!end) return full;
    const uint64_t position = input_position(codec.engine);
    const uint64_t left = *end > position ? *end - position : 0;
    if (left >= full) return full;
    const uint64_t whole_units = left / codec.coding.unit_bytes * codec.coding.unit_bytes;
    const uint64_t rest = left - whole_units;
    return whole_units + rest / codec.coding.granule_bytes * codec.coding.granule_bytes;
}

int32_t refill_from_samples(WaveCodec &codec) {
    int32_t status = advance_input_to(codec.engine, codec.data_offset);
    if (status == STATUS_OK) status = align_to_unit(codec);
    if (status != STATUS_OK) return status;
    const uint64_t wanted = bytes_to_read(codec);
    if (wanted == 0) return STATUS_END_OF_INPUT;
    std::size_t got = 0;
    status = read_source(codec, wanted, got);
    if (status != STATUS_OK) return status;
    const DecodedUnits units =
        decode_wave_units(codec.coding, std::span(codec.source.data(), got), codec.pending.samples.data());
    if (units.frames == 0 && units.damaged != 0) return STATUS_DECODE_ERROR;
    codec.pending.next = 0;
    codec.pending.end = std::size_t{units.frames} * codec.coding.channels;
    codec.pending.channels = codec.coding.channels;
    codec.pending.sample_rate = codec.format.sample_rate;
    return STATUS_OK;
}

int32_t refill_from_mpeg(WaveCodec &codec, CodecStreamInfo *info) {
    // A seek before the data lands on the data's first byte.
    const int32_t skipped = advance_input_to(codec.engine, codec.data_offset);
    if (skipped != STATUS_OK) return skipped;
    PcmBlock frame{};
    frame.data = codec.pending.samples.data();
    frame.bytes_per_sample = output_sample_bytes;
    const int32_t status = codec.mpeg->decode(frame, info);
    if (status != STATUS_OK) return status;
    codec.pending.next = 0;
    codec.pending.end = std::size_t{frame.frames} * frame.channels;
    codec.pending.channels = frame.channels;
    codec.pending.sample_rate = frame.sample_rate;
    return STATUS_OK;
}

// The frames of the first unit after a seek to a frame that come before that frame.
void drop_leading_frames(WaveCodec &codec) {
    PendingPcm &pending = codec.pending;
    const uint64_t available = (pending.end - pending.next) / pending.channels;
    const uint64_t dropped = std::min(codec.frames_to_drop, available);
    pending.next += static_cast<std::size_t>(dropped) * pending.channels;
    codec.frames_to_drop -= dropped;
}

void deliver_pending(PendingPcm &pending, PcmBlock &pcm) {
    const std::size_t frames =
        std::min<std::size_t>((pending.end - pending.next) / pending.channels, frames_per_block(pending.channels));
    const std::size_t samples = frames * pending.channels;
    std::memcpy(pcm.data, pending.samples.data() + pending.next, samples * output_sample_bytes);
    pending.next += samples;
    pcm.bytes_per_sample = output_sample_bytes;
    pcm.frames = static_cast<uint32_t>(frames);
    pcm.channels = pending.channels;
    pcm.sample_rate = pending.sample_rate;
}

int32_t decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    WaveCodec &codec = *as_codec(instance);
    if (!codec.started) return STATUS_BAD_STREAM;
    if (!codec.is_mpeg()) {
        info->mime_type = stream_type;
        info->changes = 0;
    }
    while (codec.pending.empty()) {
        const int32_t status = codec.is_mpeg() ? refill_from_mpeg(codec, info) : refill_from_samples(codec);
        if (status != STATUS_OK) return status;
        drop_leading_frames(codec);
    }
    deliver_pending(codec.pending, *pcm);
    return STATUS_OK;
}

int32_t seek(void *instance, uint64_t position) {
    WaveCodec &codec = *as_codec(instance);
    codec.pending.clear();
    codec.frames_to_drop = 0;
    if (codec.mpeg != nullptr && codec.is_mpeg()) codec.mpeg->seek(position);
    return STATUS_OK;
}

int32_t seek32(void *instance, uint32_t position) { return seek(instance, position); }

// To the unit that holds the frame, whose frames before it the next decode drops. MPEG
// data has no fixed number of frames per byte: it is not sought this way.
int32_t seek_sample(void *instance, uint64_t sample) {
    WaveCodec &codec = *as_codec(instance);
    Engine *engine = codec.engine;
    if (!codec.started || codec.is_mpeg() || codec.coding.unit_frames == 0 || engine->services.input_seek64 == nullptr)
        return STATUS_FAILED;
    const uint64_t unit = sample / codec.coding.unit_frames;
    const unsigned __int128 offset = static_cast<unsigned __int128>(unit) * codec.coding.unit_bytes;
    const uint64_t end = codec.data_end().value_or(UINT64_MAX);
    const uint64_t room = end > codec.data_offset ? end - codec.data_offset : 0;
    const uint64_t target = codec.data_offset + (offset < room ? static_cast<uint64_t>(offset) : room);
    if (const int32_t status = engine->services.input_seek64(engine, target); status != STATUS_OK) return status;
    codec.frames_to_drop = sample % codec.coding.unit_frames;
    return STATUS_OK;
}

int32_t set_settings(void *instance, const CodecSettings *settings, uint32_t mask) {
    if (settings == nullptr) return STATUS_OK;
    WaveCodec &codec = *as_codec(instance);
    if (mask & SETTINGS_MONO_MODE) codec.settings.mono_mode = settings->mono_mode;
    if (mask & SETTINGS_RATE_REDUCTION) codec.settings.rate_reduction = settings->rate_reduction;
    if (mask & SETTINGS_EQUALIZER) codec.settings.equalizer = settings->equalizer;
    if (codec.mpeg != nullptr) codec.mpeg->set_settings(codec.settings, mask);
    return STATUS_OK;
}

int32_t get_settings(void *instance, CodecSettings *settings, uint32_t mask) {
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE))
        settings->mono_mode = as_codec(instance)->settings.mono_mode;
    return STATUS_OK;
}

} // namespace
} // namespace sotto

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
