// A codec module over a decoding library: the engine's descriptor slots, shared by the
// FLAC, Vorbis and Opus codecs, which differ only in their CodecFormat. The library is
// loaded when the codec's first instance is made, so streams of other formats never
// load it, and a machine without it refuses this format's streams.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/library_codec/format_decoder.h"
#include "sotto/modules.h"

namespace sotto {

struct CodecFormat {
    const char *module_name; // query: identity
    const char *version;
    const char *device_name; // query: the one device
    const char *device_text;
    const char *mime_type;                   // taken by content, and reported for every stream
    std::span<const char *const> extensions; // taken by name when the type is generic
    const char *library_file;
    FactoryLoader load;
    bool in_ogg = false; // also takes the bare Ogg type, whose first audio stream decides
};

int32_t library_codec_probe(const CodecFormat &format, const char *mime_type, const char *stream_name);
int32_t library_codec_query(const CodecFormat &format, ModuleInfo *info, uint32_t flags);
int32_t library_codec_new(const CodecFormat &format, void **out, ModuleEntry *entry, Engine *engine);

// Fills every slot but the three that need the format.
void fill_library_codec_slots(CodecModule &descriptor);

template <const CodecFormat &format> CodecModule library_codec_descriptor() {
    CodecModule descriptor{};
    fill_library_codec_slots(descriptor);
    descriptor.probe = [](const char *mime_type, const char *stream_name) {
        return library_codec_probe(format, mime_type, stream_name);
    };
    descriptor.query = [](ModuleInfo *info, uint32_t flags) { return library_codec_query(format, info, flags); };
    descriptor.new_instance = [](void **out, const char *, const char *, ModuleEntry *entry, Engine *engine) {
        return library_codec_new(format, out, entry, engine);
    };
    return descriptor;
}

template <const CodecFormat &format> int32_t register_library_codec(CodecModule *descriptor) {
    if (descriptor == nullptr) return STATUS_BAD_PARAMETER;
    *descriptor = library_codec_descriptor<format>();
    return STATUS_OK;
}

} // namespace sotto
