#include "player/player_engine.h"

#include <cstring>

namespace sotto {
namespace {

// Reports that mean the audio did not all reach its destination.
constexpr const char *write_failure_categories[] = {"cannot write output file", "cannot write to sound device"};

extern "C" void record_failure(void *user_data, int32_t, int32_t, const char *category, const char *) {
    if (user_data == nullptr || category == nullptr) return;
    for (const char *failure : write_failure_categories)
        if (std::strcmp(category, failure) == 0) static_cast<RunReport *>(user_data)->output_write_failed = true;
}

// The order fixes the module numbers, and lookups ask the newest module first: the
// Sun, AIFF and WAVE codecs, then the AAC, Opus, Vorbis and FLAC codecs (which take
// disjoint types and names, so their order among themselves does not matter), then the
// MPEG codec, which takes whatever is left; the wave device output before the file output.
// Registration copies each descriptor, so one of each kind is filled in turn.
void register_builtin_modules(Engine *engine) {
    CodecModule codec{};
    for (auto fill : {mpeg_codec_register, flac_codec_register, vorbis_codec_register, opus_codec_register,
                      aac_codec_register, wave_codec_register, aiff_codec_register, sun_codec_register}) {
        fill(&codec);
        register_codec_module(engine, &codec);
    }

    InputModule input{};
    file_input_register(&input);
    register_input_module(engine, &input);

    OutputModule output{};
    file_output_register(&output);
    register_output_module(engine, &output);
    wave_output_register(&output);
    register_output_module(engine, &output);
}

} // namespace

EngineHandle create_player_engine(RunReport &report) {
    Engine *engine = nullptr;
    if (engine_new(&engine) != STATUS_OK) {
        if (engine != nullptr) engine_delete(engine);
        return nullptr;
    }
    EngineHandle handle(engine);
    register_builtin_modules(engine);
    engine->user_data = &report;
    engine->error_callback = record_failure;
    engine->callback_a = record_failure;
    engine->callback_b = record_failure;
    return handle;
}

} // namespace sotto
