#include "codecs/library_codec/library_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/library_codec/mono_mode.h"
#include "codecs/tags/vorbis_comment_tags.h"
#include "modules/format_rules/ogg_page.h"
#include "modules/input/content_signatures.h"
#include "modules/module_query.h"
#include "modules/module_report.h"

namespace sotto {
namespace {

constexpr uint32_t block_bytes = 8192; // fits the engine's default PCM buffer
constexpr uint32_t sample_bytes = 2;
// Failed decodes in a row that leave the input where it was: the library is stuck on
// the same bytes, and the stream ends there instead of looping.
constexpr int stuck_error_limit = 8;
// How far into a stream offered as bare Ogg its first page may start.
constexpr std::size_t ogg_search_bytes = 256 * 1024;

struct LibraryCodec {
    LibraryCodec(const CodecFormat &format, Engine *engine)
        : own_format(format), format(&format), engine(engine), stream(engine) {}

    // The format of the module that made the instance, and the one that plays the
    // current stream: another Ogg codec's where bare Ogg turned out to hold its stream.
    const CodecFormat &own_format;
    const CodecFormat *format;
    Engine *engine;
    std::unique_ptr<DecoderFactory> own_factory;
    std::unique_ptr<DecoderFactory> borrowed_factory;
    EngineStream stream;
    std::unique_ptr<FormatDecoder> decoder;
    int32_t mono_mode = 0;

    std::optional<uint64_t> published_link;
    double total_seconds = 0;
    double played_seconds = 0;
    std::optional<float> time_fraction; // the time a seek by time asked for
    std::optional<double> seek_target;  // seconds, applied by the next decode
    int stuck_errors = 0;
    uint64_t error_position = 0;

    const DecoderFactory &factory() const { return borrowed_factory ? *borrowed_factory : *own_factory; }

    // Leaves mono_mode alone, so the setting carries over to the next stream. error_position can
    // stay too: with stuck_errors at 0, the next failure counts as 1 whether or not the positions
    // match.
    void forget_stream() {
        decoder.reset();
        published_link.reset();
        total_seconds = played_seconds = 0;
        time_fraction.reset();
        seek_target.reset();
        stuck_errors = 0;
    }
};

LibraryCodec *as_codec(void *instance) { return static_cast<LibraryCodec *>(instance); }

bool is_generic_type(std::string_view type) { return type == "audio/unknown" || type == "audio" || type == "unknown"; }

std::string lower_extension(const char *name) {
    if (name == nullptr) return {};
    const std::string_view text(name);
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || text.find('/', dot) != std::string_view::npos) return {};
    std::string extension(text.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

void publish(LibraryCodec &codec, CodecStreamInfo *info) {
    const StreamFacts facts = codec.decoder->facts();
    codec.total_seconds = facts.total_seconds;
    info->sample_rate = facts.format.sample_rate;
    info->channels = facts.format.channels;
    info->bit_rate = facts.bit_rate_kbps;
    info->duration_ms = static_cast<uint32_t>(std::min(facts.total_seconds * 1000.0, double{UINT32_MAX}));
    info->mime_type = facts.mime_type != nullptr ? facts.mime_type : codec.format->mime_type;
    info->changes |= INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED;
    publish_vorbis_comments(codec.engine, facts.comments);
    codec.published_link = codec.decoder->link_id();
}

int32_t delete_instance(void *instance) {
    delete as_codec(instance);
    return STATUS_OK;
}

int32_t decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info);

// The type of the first audio stream of the Ogg stream whose first page (known by its
// capture pattern and CRC) lies within the first bytes; that page becomes the start.
const char *locate_ogg_audio(EngineStream &stream) {
    const auto head = stream.peek(ogg_search_bytes + ogg::largest_page_bytes);
    const auto first = ogg::first_page(head.first(std::min(head.size(), ogg_search_bytes + ogg::page_header_bytes)));
    if (!first) return nullptr;
    std::array<std::string_view, content::ogg_audio_mappings.size()> magics;
    for (std::size_t i = 0; i < magics.size(); ++i) magics[i] = content::ogg_audio_mappings[i].magic;
    std::size_t which = 0;
    if (!ogg::beginning_page_with(head, *first, magics, which)) return nullptr;
    stream.skip_leading(first->start);
    return content::ogg_audio_mappings[which].mime_type;
}

// Bare Ogg is offered to the first Ogg codec; where the stream is another codec's, the
// instance borrows that codec's format and library (found by its type, as the engine
// would have chosen it).
int32_t borrow_format(LibraryCodec &codec, const char *mime_type, const char *stream_name) {
    if (std::string_view(mime_type) == codec.format->mime_type) return STATUS_OK;
    ModuleEntry *entry = find_codec_module(codec.engine, -1, mime_type, stream_name);
    if (entry == nullptr || entry->descriptor.codec.decode != decode) return STATUS_NO_CODEC;
    void *other = nullptr;
    const int32_t made = entry->descriptor.codec.new_instance(&other, mime_type, stream_name, entry, codec.engine);
    if (made != STATUS_OK) return made;
    LibraryCodec &lender = *as_codec(other);
    codec.format = lender.format;
    codec.borrowed_factory = std::move(lender.own_factory);
    delete_instance(other);
    return STATUS_OK;
}

int32_t choose_format(LibraryCodec &codec, const char *mime_type, const char *stream_name) {
    codec.format = &codec.own_format;
    codec.borrowed_factory.reset();
    if (!codec.own_format.in_ogg || mime_type == nullptr || std::string_view(mime_type) != content::ogg_type)
        return STATUS_OK;
    const char *audio_type = locate_ogg_audio(codec.stream);
    if (audio_type == nullptr) return STATUS_BAD_STREAM;
    return borrow_format(codec, audio_type, stream_name);
}

int32_t start(void *instance, const char *mime_type, const char *stream_name) {
    LibraryCodec &codec = *as_codec(instance);
    codec.forget_stream();
    codec.stream.restart();
    if (codec.engine == nullptr || codec.engine->input == nullptr) return STATUS_INTERNAL;
    try {
        if (const int32_t chosen = choose_format(codec, mime_type, stream_name); chosen != STATUS_OK) return chosen;
        codec.decoder = codec.factory().open(codec.stream);
    } catch (const std::bad_alloc &) {
        return STATUS_NO_MEMORY;
    }
    if (codec.decoder == nullptr) return STATUS_BAD_STREAM;
    const PcmFormat format = codec.decoder->facts().format;
    if (format.sample_rate == 0 || format.channels == 0 || format.channels > largest_channel_count) {
        codec.decoder.reset();
        return STATUS_BAD_STREAM;
    }
    return STATUS_OK;
}

int32_t stop(void *instance) {
    as_codec(instance)->forget_stream();
    return STATUS_OK;
}

int32_t scan(void *instance, CodecStreamInfo *info) {
    LibraryCodec &codec = *as_codec(instance);
    if (codec.decoder == nullptr) return STATUS_BAD_STREAM;
    publish(codec, info);
    return STATUS_OK;
}

void apply_pending_seek(LibraryCodec &codec) {
    if (!codec.seek_target) return;
    const double target = *codec.seek_target;
    codec.seek_target.reset();
    if (codec.decoder->seek_seconds(target)) codec.played_seconds = target;
}

// A decode error is passed on so that the player tries again, unless the library keeps
// failing without reading any further.
int32_t decode_failure(LibraryCodec &codec) {
    const uint64_t position = codec.engine->input->position64;
    // Failures at one unchanged position count 1, 2, 3 and so on; the first eight return the
    // decode error and the ninth ends the stream. Any movement of the input starts again at 1.
    codec.stuck_errors = position == codec.error_position ? codec.stuck_errors + 1 : 1;
    codec.error_position = position;
    return codec.stuck_errors > stuck_error_limit ? STATUS_END_OF_INPUT : STATUS_DECODE_ERROR;
}

int32_t decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    LibraryCodec &codec = *as_codec(instance);
    if (codec.decoder == nullptr) return STATUS_BAD_STREAM;
    apply_pending_seek(codec);
    auto *samples = static_cast<int16_t *>(pcm->data);
    PcmFormat format;
    const int32_t frames = codec.decoder->read({samples, block_bytes / sample_bytes}, format);
    if (frames == 0) return STATUS_END_OF_INPUT;
    if (frames < 0) return decode_failure(codec);
    codec.stuck_errors = 0;
    if (codec.published_link != codec.decoder->link_id()) publish(codec, info);
    pcm->bytes_per_sample = sample_bytes;
    pcm->frames = static_cast<uint32_t>(frames);
    pcm->channels = apply_mono_mode(codec.mono_mode, samples, pcm->frames, format.channels);
    pcm->sample_rate = format.sample_rate;
    codec.played_seconds += static_cast<double>(frames) / format.sample_rate;
    return STATUS_OK;
}

// Progress follows the time played, which the libraries know exactly, rather than the
// byte position; without a known duration the byte position is all there is.
float byte_to_fraction(void *instance, uint64_t position) {
    const LibraryCodec &codec = *as_codec(instance);
    if (codec.total_seconds > 0) {
        if (codec.time_fraction) return *codec.time_fraction;
        return static_cast<float>(std::min(codec.played_seconds / codec.total_seconds, 1.0));
    }
    const uint64_t size = codec.engine->input->size64;
    return size == 0 ? 0.0f : static_cast<float>(static_cast<double>(position) / static_cast<double>(size));
}

float byte_to_fraction32(void *instance, uint32_t position) { return byte_to_fraction(instance, position); }

// The engine then moves the input to that fraction of its size; the library's own
// seek, made at the next decode, goes to the exact time.
float time_to_byte_fraction(void *instance, float fraction) {
    LibraryCodec &codec = *as_codec(instance);
    if (codec.total_seconds > 0 && codec.stream.seekable()) codec.time_fraction = fraction;
    return fraction;
}

int32_t seek(void *instance, uint64_t position) {
    LibraryCodec &codec = *as_codec(instance);
    if (codec.stream.seeking() || codec.decoder == nullptr) return STATUS_OK; // the library moving the input itself
    const uint64_t size = codec.engine->input->size64;
    if (codec.time_fraction)
        codec.seek_target = *codec.time_fraction * codec.total_seconds;
    else if (size != 0 && codec.total_seconds > 0)
        codec.seek_target = static_cast<double>(position) / static_cast<double>(size) * codec.total_seconds;
    else if (position == 0)
        codec.seek_target = 0.0;
    codec.time_fraction.reset();
    return STATUS_OK;
}

int32_t seek32(void *instance, uint32_t position) { return seek(instance, position); }

// The libraries' own exact seeks to a sample.
int32_t seek_sample(void *instance, uint64_t sample) {
    LibraryCodec &codec = *as_codec(instance);
    if (codec.decoder == nullptr || !codec.stream.seekable()) return STATUS_FAILED;
    codec.seek_target.reset();
    codec.time_fraction.reset();
    if (!codec.decoder->seek_frame(sample)) return STATUS_FAILED;
    const uint32_t rate = codec.decoder->facts().format.sample_rate;
    codec.played_seconds = rate != 0 ? static_cast<double>(sample) / rate : 0;
    return STATUS_OK;
}

int32_t reset(void *instance) {
    LibraryCodec &codec = *as_codec(instance);
    if (codec.decoder != nullptr && !codec.seek_target) codec.seek_target = codec.played_seconds;
    return STATUS_OK;
}

int32_t set_settings(void *instance, const CodecSettings *settings, uint32_t mask) {
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE)) as_codec(instance)->mono_mode = settings->mono_mode;
    return STATUS_OK;
}

int32_t get_settings(void *instance, CodecSettings *settings, uint32_t mask) {
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE)) settings->mono_mode = as_codec(instance)->mono_mode;
    return STATUS_OK;
}

} // namespace

int32_t library_codec_probe(const CodecFormat &format, const char *mime_type, const char *stream_name) {
    if (mime_type == nullptr) return STATUS_FAILED;
    const std::string_view type(mime_type);
    if (type == format.mime_type || (format.in_ogg && type == content::ogg_type)) return STATUS_OK;
    if (!is_generic_type(type)) return STATUS_FAILED;
    const std::string extension = lower_extension(stream_name);
    for (const char *known : format.extensions)
        if (extension == known) return STATUS_OK;
    return STATUS_FAILED;
}

int32_t library_codec_query(const CodecFormat &format, ModuleInfo *info, uint32_t flags) {
    const DeviceDescription devices[] = {{format.device_name, format.device_text, 0}};
    const ModuleIdentity identity{format.module_name, format.version, devices};
    return answer_codec_query(identity, info, flags, block_bytes, 0);
}

int32_t library_codec_new(const CodecFormat &format, void **out, ModuleEntry *entry, Engine *engine) {
    if (out == nullptr) return STATUS_BAD_PARAMETER;
    *out = nullptr;
    auto *codec = new (std::nothrow) LibraryCodec(format, engine);
    if (codec == nullptr) return STATUS_NO_MEMORY;
    codec->own_factory = format.load(format.library_file);
    if (codec->own_factory == nullptr) {
        report_module_error(engine, entry, "cannot load codec library", format.library_file);
        delete codec;
        return STATUS_NO_CODEC;
    }
    *out = codec;
    return STATUS_OK;
}

void fill_library_codec_slots(CodecModule &descriptor) {
    descriptor.version = MODULE_INTERFACE_VERSION;
    descriptor.delete_instance = delete_instance;
    descriptor.decode = decode;
    descriptor.scan = scan;
    descriptor.byte_to_fraction = byte_to_fraction32;
    descriptor.byte_to_fraction64 = byte_to_fraction;
    descriptor.time_to_byte_fraction = time_to_byte_fraction;
    descriptor.start = start;
    descriptor.stop = stop;
    descriptor.seek = seek32;
    descriptor.seek64 = seek;
    descriptor.seek_sample = seek_sample;
    descriptor.reset = reset;
    descriptor.set_settings = set_settings;
    descriptor.get_settings = get_settings;
}

} // namespace sotto
