// The WAVE codec: finds the sample data of a RIFF/WAVE stream and delivers it as
// 16-bit PCM, converting other sample widths on the way.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "codecs/wave/input_skip.h"
#include "codecs/wave/riff_walk.h"
#include "codecs/wave/sample_conversion.h"
#include "codecs/wave/wave_format.h"
#include "modules/module_query.h"
#include "sotto/builtin.h"

namespace sotto {
namespace {

constexpr uint32_t block_bytes = 4096; // PCM bytes of one decode
constexpr uint32_t output_sample_bytes = 2;
constexpr uint32_t largest_encoded_sample = 4;
constexpr uint32_t largest_channel_count = block_bytes / output_sample_bytes;
constexpr uint32_t unknown_data_size = 0xFFFFFFFFu;
constexpr const char *stream_type = "audio/pcm";

constexpr DeviceDescription devices[] = {{"any wav stream", "", 0}};
constexpr ModuleIdentity identity{"WAVE Audio Codec", "Version 1.0", devices};

struct WaveCodec {
    Engine *engine = nullptr;
    int32_t mono_mode = 0;
    bool started = false; // a stream's format was found and accepted
    WaveFormat format;
    SampleEncoding encoding = SampleEncoding::signed_16;
    uint32_t data_size = 0;
    uint32_t data_offset = 0;
    std::array<uint8_t, block_bytes / output_sample_bytes * largest_encoded_sample> source{};

    uint32_t frame_bytes() const { return format.channels * encoded_sample_bytes(encoding); }
    uint32_t frames_per_block() const { return block_bytes / (format.channels * output_sample_bytes); }

    // The stream position where the samples end, when the stream says so.
    std::optional<uint64_t> data_end() const {
        if (data_size == 0 || data_size == unknown_data_size)
            return std::nullopt;
        return uint64_t{data_offset} + data_size;
    }
};

WaveCodec *as_codec(void *instance) { return static_cast<WaveCodec *>(instance); }

bool is_generic_type(std::string_view type) {
    return type == "audio/unknown" || type == "audio" || type == "unknown";
}

bool has_wav_extension(const char *name) {
    if (name == nullptr)
        return false;
    const std::string_view text(name);
    const std::size_t dot = text.rfind('.');
    return dot != std::string_view::npos && text.substr(dot + 1) == "wav";
}

int32_t probe(const char *mime_type, const char *stream_name) {
    if (mime_type == nullptr)
        return STATUS_FAILED;
    const std::string_view type(mime_type);
    if (type == "audio/wave" || type == "audio/x-wave")
        return STATUS_OK;
    if (is_generic_type(type) && has_wav_extension(stream_name))
        return STATUS_OK;
    return STATUS_FAILED;
}

int32_t query(ModuleInfo *info, uint32_t flags) {
    bool finished = false;
    const int32_t status = answer_module_query(identity, info, flags, finished);
    if (status != STATUS_OK || finished)
        return status;
    if (flags & QUERY_BLOCK_SIZE)
        info->block_size = block_bytes;
    if (flags & QUERY_CODEC_FLAGS)
        info->flags = 0;
    return STATUS_OK;
}

int32_t new_instance(void **out, const char *, const char *, ModuleEntry *, Engine *engine) {
    if (out == nullptr)
        return STATUS_BAD_PARAMETER;
    auto *codec = new (std::nothrow) WaveCodec;
    *out = codec;
    if (codec == nullptr)
        return STATUS_NO_MEMORY;
    codec->engine = engine;
    return STATUS_OK;
}

int32_t delete_instance(void *instance) {
    delete as_codec(instance);
    return STATUS_OK;
}

// Formats the codec cannot describe as PCM are refused, so that they are never
// played as noise.
bool is_playable(const WaveFormat &format) {
    return format.channels != 0 && format.channels <= largest_channel_count &&
           format.sample_rate != 0 && format.byte_rate != 0 && sample_encoding(format).has_value();
}

int32_t start(void *instance, const char *, const char *) {
    WaveCodec &codec = *as_codec(instance);
    codec.started = false;
    if (codec.engine == nullptr || codec.engine->input == nullptr)
        return STATUS_INTERNAL;
    WaveLayout layout;
    const int32_t status = walk_riff_chunks(codec.engine, layout);
    if (status != STATUS_OK)
        return status;
    if (!layout.format || !is_playable(*layout.format))
        return STATUS_BAD_STREAM;
    codec.format = *layout.format;
    codec.encoding = *sample_encoding(codec.format);
    codec.data_size = layout.data_size;
    codec.data_offset = layout.data_offset;
    codec.started = true;
    return STATUS_OK;
}

int32_t scan(void *instance, CodecStreamInfo *info) {
    const WaveCodec &codec = *as_codec(instance);
    if (!codec.started)
        return STATUS_BAD_STREAM;
    uint64_t data_bytes = codec.data_size;
    const uint32_t input_size = codec.engine->input->size;
    if (!codec.data_end())
        data_bytes = input_size > codec.data_offset ? input_size - codec.data_offset : 0;
    info->changes = INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED;
    info->duration_ms = static_cast<uint32_t>(
        std::min<uint64_t>(data_bytes / codec.format.byte_rate * 1000, UINT32_MAX));
    info->sample_rate = codec.format.sample_rate;
    info->bit_rate = static_cast<uint32_t>(uint64_t{codec.format.byte_rate} * 8 / 1000);
    info->channels = codec.format.channels;
    info->mime_type = stream_type;
    return STATUS_OK;
}

// Whole frames still to be delivered, when the end of the samples is known: the end
// of the data chunk, or of the input when that comes first.
std::optional<uint32_t> frames_left(const WaveCodec &codec) {
    std::optional<uint64_t> end = codec.data_end();
    const uint32_t input_size = codec.engine->input->size;
    if (input_size != 0)
        end = std::min<uint64_t>(end.value_or(input_size), input_size);
    if (!end)
        return std::nullopt;
    const uint64_t position = input_position(codec.engine);
    const uint64_t bytes = *end > position ? *end - position : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(bytes / codec.frame_bytes(), UINT32_MAX));
}

// Reads up to `wanted` frames into the source area and returns how many arrived.
// An input of unknown size is read frame by frame: the input delivers all of a
// request or nothing, so a larger request could lose the stream's last frames.
int32_t read_frames(WaveCodec &codec, uint32_t wanted, uint32_t &frames) {
    Engine *engine = codec.engine;
    const uint32_t frame = codec.frame_bytes();
    frames = 0;
    if (engine->input->size != 0) {
        const int32_t status = engine->services.input_read(engine, codec.source.data(), wanted * frame);
        if (status == STATUS_OK)
            frames = wanted;
        return status;
    }
    while (frames < wanted) {
        const int32_t status =
            engine->services.input_read(engine, codec.source.data() + frames * frame, frame);
        if (status != STATUS_OK)
            return frames == 0 ? status : STATUS_OK;
        ++frames;
    }
    return STATUS_OK;
}

// After a seek into the middle of a frame, the rest of that frame is dropped.
int32_t align_to_frame(WaveCodec &codec) {
    const uint32_t position = input_position(codec.engine);
    const uint32_t into_frame = (position - codec.data_offset) % codec.frame_bytes();
    if (into_frame == 0)
        return STATUS_OK;
    return advance_input_to(codec.engine, position + (codec.frame_bytes() - into_frame));
}

int32_t decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    WaveCodec &codec = *as_codec(instance);
    if (!codec.started)
        return STATUS_BAD_STREAM;
    info->mime_type = stream_type;
    int32_t status = advance_input_to(codec.engine, codec.data_offset);
    if (status == STATUS_OK)
        status = align_to_frame(codec);
    if (status != STATUS_OK)
        return status;
    const std::optional<uint32_t> left = frames_left(codec);
    const uint32_t wanted = std::min(codec.frames_per_block(), left.value_or(UINT32_MAX));
    if (wanted == 0)
        return STATUS_END_OF_INPUT;
    uint32_t frames = 0;
    status = read_frames(codec, wanted, frames);
    if (status != STATUS_OK)
        return status;
    convert_to_pcm16(codec.encoding, codec.source.data(), std::size_t{frames} * codec.format.channels,
                     static_cast<uint8_t *>(pcm->data));
    pcm->bytes_per_sample = output_sample_bytes;
    pcm->frames = frames;
    pcm->channels = codec.format.channels;
    pcm->sample_rate = codec.format.sample_rate;
    info->changes = 0;
    return STATUS_OK;
}

int32_t set_settings(void *instance, const CodecSettings *settings, uint32_t mask) {
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE))
        as_codec(instance)->mono_mode = settings->mono_mode;
    return STATUS_OK;
}

int32_t get_settings(void *instance, CodecSettings *settings, uint32_t mask) {
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE))
        settings->mono_mode = as_codec(instance)->mono_mode;
    return STATUS_OK;
}

} // namespace
} // namespace sotto

extern "C" int32_t wave_codec_register(CodecModule *descriptor) {
    if (descriptor == nullptr)
        return STATUS_BAD_PARAMETER;
    *descriptor = CodecModule{};
    descriptor->version = MODULE_INTERFACE_VERSION;
    descriptor->probe = sotto::probe;
    descriptor->query = sotto::query;
    descriptor->new_instance = sotto::new_instance;
    descriptor->delete_instance = sotto::delete_instance;
    descriptor->decode = sotto::decode;
    descriptor->scan = sotto::scan;
    descriptor->start = sotto::start;
    descriptor->set_settings = sotto::set_settings;
    descriptor->get_settings = sotto::get_settings;
    return STATUS_OK;
}
