// The codec slots that the containers of plain samples (AIFF, Sun) share: a container
// only says where its samples lie and how they are coded, and the samples are read
// and turned into 16-bit PCM as the WAVE codec does it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "codecs/wave/pending_pcm.h"
#include "codecs/wave/sample_data_reader.h"
#include "modules/module_query.h"
#include "sotto/engine.h"

namespace sotto {

struct SampleContainer {
    ModuleIdentity identity;
    std::span<const std::string_view> mime_types;
    std::span<const std::string_view> extensions; // lower case, without the dot
    // Reads the stream's header from its first byte, publishing the tags it holds, and
    // leaves the input at the first sample byte or before it: STATUS_OK with the
    // layout, STATUS_BAD_STREAM for a stream that cannot be played, or a failing
    // read's status.
    int32_t (*read_layout)(Engine *engine, SampleLayout &layout);
};

// A codec's probe: its own MIME types, or a generic type ("unknown", "audio",
// "audio/unknown") with one of its name extensions (any letter case).
int32_t probe_sample_container(const SampleContainer &container, const char *mime_type, const char *stream_name);

int32_t new_sample_container_codec(void **out, Engine *engine, const SampleContainer &container);

// Fills the version and every slot but probe, query and new_instance.
void fill_sample_container_slots(CodecModule &descriptor);

// Fills a codec descriptor for the container: the slots that have no instance to tell
// them which container they serve are made for it here.
template <const SampleContainer &container> int32_t register_sample_container_codec(CodecModule *descriptor) {
    if (descriptor == nullptr) return STATUS_BAD_PARAMETER;
    *descriptor = CodecModule{};
    fill_sample_container_slots(*descriptor);
    descriptor->probe = [](const char *mime_type, const char *stream_name) {
        return probe_sample_container(container, mime_type, stream_name);
    };
    descriptor->query = [](ModuleInfo *info, uint32_t flags) {
        return answer_codec_query(container.identity, info, flags, pcm_block_bytes, 0);
    };
    descriptor->new_instance = [](void **out, const char *, const char *, ModuleEntry *, Engine *engine) {
        return new_sample_container_codec(out, engine, container);
    };
    return STATUS_OK;
}

} // namespace sotto
