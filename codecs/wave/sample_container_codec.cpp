/*
 * Implements the codec slots once for containers of plain samples, with the SampleContainer
 * supplying what differs between them. Creating a codec only records the engine and the container;
 * start has the container read its header, checks the layout and prepares the sample reader. Scan,
 * decode and sample seeks rely on that and refuse to work until a start has succeeded. The reader
 * holds the layout and the decoded samples waiting for delivery, so a start or a seek must drop
 * those samples.
 */
#include "codecs/wave/sample_container_codec.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace sotto {
namespace {

constexpr const char *stream_type = "audio/pcm";

struct ContainerCodec {
    Engine *engine = nullptr;
    const SampleContainer *container = nullptr;
    CodecSettings settings{};
    bool started = false; // a stream's layout was found and accepted
    SampleDataReader samples;
};

ContainerCodec *as_codec(void *instance) { return static_cast<ContainerCodec *>(instance); }

bool is_generic_type(std::string_view type) { return type == "audio/unknown" || type == "audio" || type == "unknown"; }

bool same_letters(std::string_view a, std::string_view b) {
    // tolower is undefined for negative char values, hence the casts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool has_extension(const char *name, std::span<const std::string_view> extensions) {
    if (name == nullptr) return false;
    const std::string_view text(name);
    // Only the part after the last dot counts: "a.b.AIF" is compared as "AIF".
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = text.substr(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::string_view known) { return same_letters(known, extension); });
}

int32_t delete_instance(void *instance) {
    delete as_codec(instance);
    return STATUS_OK;
}

// Scan divides by the unit's bytes and frames, and the reader's prepare accepts zeros there
// without making buffers, so they have to be refused here.
bool playable(const SampleLayout &layout) {
    return layout.sample_rate >= SAMPLE_RATE_LOWEST && layout.sample_rate <= SAMPLE_RATE_HIGHEST &&
           layout.coding.channels != 0 && layout.coding.channels <= largest_channel_count &&
           layout.coding.unit_bytes != 0 && layout.coding.unit_frames != 0;
}

int32_t start(void *instance, const char *, const char *) {
    ContainerCodec &codec = *as_codec(instance);
    // Cleared first, so that a start that fails leaves decode and scan refusing instead of going
    // on with the previous stream's layout.
    codec.started = false;
    codec.samples.drop_pending();
    if (codec.engine == nullptr || codec.engine->input == nullptr) return STATUS_INTERNAL;
    SampleLayout layout;
    const int32_t status = codec.container->read_layout(codec.engine, layout);
    if (status != STATUS_OK) return status;
    if (!playable(layout)) return STATUS_BAD_STREAM;
    if (!codec.samples.prepare(codec.engine, layout)) return STATUS_NO_MEMORY;
    codec.started = true;
    return STATUS_OK;
}

int32_t scan(void *instance, CodecStreamInfo *info) {
    const ContainerCodec &codec = *as_codec(instance);
    if (!codec.started) return STATUS_BAD_STREAM;
    const SampleLayout &layout = codec.samples.layout();
    const WaveCoding &coding = layout.coding;
    // Only complete units count. With 4-byte units of one frame at 44100 Hz, 705600 bytes give
    // 176400 frames or 4000 ms, and the byte rate of 176400 gives 1411 kbit/s. When neither the
    // header nor the input tells where the data end, data_bytes is 0 and so is the duration.
    const uint64_t frames = codec.samples.data_bytes() / coding.unit_bytes * coding.unit_frames;
    const uint64_t byte_rate = uint64_t{layout.sample_rate} * coding.unit_bytes / coding.unit_frames;
    info->changes = INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED;
    info->duration_ms = static_cast<uint32_t>(std::min<uint64_t>(frames * 1000 / layout.sample_rate, UINT32_MAX));
    info->sample_rate = layout.sample_rate;
    info->bit_rate = static_cast<uint32_t>(std::min<uint64_t>(byte_rate * 8 / 1000, UINT32_MAX));
    info->channels = coding.channels;
    info->mime_type = stream_type;
    return STATUS_OK;
}

int32_t decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    ContainerCodec &codec = *as_codec(instance);
    if (!codec.started) return STATUS_BAD_STREAM;
    info->mime_type = stream_type;
    info->changes = 0;
    return codec.samples.decode(*pcm);
}

int32_t seek(void *instance, uint64_t) {
    // The position is not used: the input is left where it stands, and the next decode refills
    // from there.
    as_codec(instance)->samples.drop_pending();
    return STATUS_OK;
}

int32_t seek32(void *instance, uint32_t position) { return seek(instance, position); }

int32_t seek_sample(void *instance, uint64_t sample) {
    ContainerCodec &codec = *as_codec(instance);
    if (!codec.started) return STATUS_FAILED;
    return codec.samples.seek_frame(sample);
}

// The mono mode is kept and reported back; these streams play with their own channels.
int32_t set_settings(void *instance, const CodecSettings *settings, uint32_t mask) {
    // Only the mono mode bit of the mask has an effect; other settings are accepted and ignored.
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE))
        as_codec(instance)->settings.mono_mode = settings->mono_mode;
    return STATUS_OK;
}

int32_t get_settings(void *instance, CodecSettings *settings, uint32_t mask) {
    if (settings != nullptr && (mask & SETTINGS_MONO_MODE))
        settings->mono_mode = as_codec(instance)->settings.mono_mode;
    return STATUS_OK;
}

} // namespace

int32_t probe_sample_container(const SampleContainer &container, const char *mime_type, const char *stream_name) {
    if (mime_type == nullptr) return STATUS_FAILED;
    const std::string_view type(mime_type);
    const auto &types = container.mime_types;
    // The type must match exactly, letter case included; the name's extension is consulted only
    // for a generic type.
    if (std::find(types.begin(), types.end(), type) != types.end()) return STATUS_OK;
    if (is_generic_type(type) && has_extension(stream_name, container.extensions)) return STATUS_OK;
    return STATUS_FAILED;
}

int32_t new_sample_container_codec(void **out, Engine *engine, const SampleContainer &container) {
    if (out == nullptr) return STATUS_BAD_PARAMETER;
    auto *codec = new (std::nothrow) ContainerCodec;
    *out = codec;
    if (codec == nullptr) return STATUS_NO_MEMORY;
    codec->engine = engine;
    // Only the address is kept, so the container must outlive the codec;
    // register_sample_container_codec passes one fixed at compile time.
    codec->container = &container;
    return STATUS_OK;
}

void fill_sample_container_slots(CodecModule &descriptor) {
    descriptor.version = MODULE_INTERFACE_VERSION;
    descriptor.delete_instance = delete_instance;
    descriptor.decode = decode;
    descriptor.scan = scan;
    descriptor.start = start;
    descriptor.seek = seek32;
    descriptor.seek64 = seek;
    descriptor.seek_sample = seek_sample;
    descriptor.set_settings = set_settings;
    descriptor.get_settings = get_settings;
}

} // namespace sotto
