// Creating and deleting the engine: its records, property lists, filter chains and
// service table, and the order in which deletion releases them.
#include <cstring>
#include <new>

#include "engine/engine_core.h"
#include "engine/module_services.h"

namespace {

// Copies the byte at the lowest address of the probe: 0x0C on a little-endian host, 0xA0 on a
// big-endian one.
bool host_is_little_endian() {
    const uint32_t probe = 0xA0C00A0Cu;
    uint8_t lowest = 0;
    std::memcpy(&lowest, &probe, 1);
    return lowest == 0x0C;
}

// The braces value-initialize the record, and the non-throwing new turns lack of memory into a
// null that build_engine can report as a status.
template <typename Record> bool allocate(Record *&record) {
    record = new (std::nothrow) Record{};
    return record != nullptr;
}

// Releases a stream channel's instance, then its filters and modules, then the channel
// record itself.
template <typename Channel>
void destroy_channel(Engine *engine, Channel *&channel, int32_t (*release)(Engine *),
                     sotto::FilterChain EngineCore::*chain, sotto::ModuleRegistry EngineCore::*modules) {
    // The instance is released while the chain and the registry are still filled, because channel
    // calls go through the chain's head. Without a core there is no chain to call through, and
    // only the record is freed.
    EngineCore *core = engine->core;
    if (core != nullptr && channel != nullptr && channel->instance != nullptr) {
        release(engine);
    }
    if (core != nullptr) {
        (core->*chain).clear();
        (core->*modules).clear();
    }
    // The channel is passed by reference, so setting it to null also clears the engine's own
    // field. The name belongs to the channel as an array, hence delete[].
    if (channel != nullptr) {
        delete[] channel->name;
        delete channel;
        channel = nullptr;
    }
}

// Frees whatever `engine` holds, in the release order; copes with a partly built engine.
void destroy_engine(Engine *engine) {
    // The core outlives the records freed below: destroy_channel reads engine->core again, and the
    // chains, registries and equalizer live in it.
    EngineCore *core = engine->core;
    destroy_channel(engine, engine->input, input_release, &EngineCore::input_chain, &EngineCore::input_modules);
    destroy_channel(engine, engine->output, output_release, &EngineCore::output_chain, &EngineCore::output_modules);
    // The list hangs from the stream record, so it has to go before the record that holds the only
    // pointer used here.
    if (engine->stream != nullptr) {
        property_list_free(engine->stream->info.properties);
        delete engine->stream;
        engine->stream = nullptr;
    }
    delete engine->pcm;
    engine->pcm = nullptr;
    if (core != nullptr) {
        // settings.equalizer points into this storage, so both are cleared together and the
        // settings keep no dangling pointer while the codec instance still exists.
        core->equalizer.reset();
        core->settings.equalizer = nullptr;
    }
    // The delete call goes through the codec's descriptor, so it comes before the codec registry
    // is emptied and before the codec record is freed.
    if (engine->codec != nullptr && engine->codec->instance != nullptr && engine->codec->descriptor != nullptr) {
        engine->codec->descriptor->delete_instance(engine->codec->instance);
    }
    if (core != nullptr) {
        core->codec_modules.clear();
    }
    delete engine->codec;
    engine->codec = nullptr;
    delete engine->module_counts;
    engine->module_counts = nullptr;
    if (core != nullptr) {
        property_list_free(core->engine_properties);
        delete core;
        engine->core = nullptr;
    }
    delete engine;
}

// Stops at the first failure and cleans up nothing itself. Records not reached stay null, and
// engine_new hands the partly built engine to destroy_engine, which tests for that.
int32_t build_engine(Engine *engine) {
    if (!allocate(engine->input) || !allocate(engine->output) || !allocate(engine->codec) ||
        !allocate(engine->module_counts) || !allocate(engine->stream) || !allocate(engine->pcm)) {
        return STATUS_NO_MEMORY;
    }
    // The same value that the output terminal reports when there is no module to ask.
    engine->output->capabilities = OUTPUT_DEFAULT_CAPABILITIES;
    if (!allocate(engine->core)) {
        return STATUS_NO_MEMORY;
    }
    EngineCore &core = *engine->core;
    if (const int32_t status = property_list_new(&core.engine_properties); status != STATUS_OK) {
        return status;
    }
    if (const int32_t status = property_list_new(&engine->stream->info.properties); status != STATUS_OK) {
        return status;
    }
    // Installs the terminal nodes, which reach the modules through the engine pointer given here.
    // A chain that was not reset is still empty, so clearing it after an earlier failure does
    // nothing harmful.
    core.input_chain.reset(sotto::ChainKind::input, engine);
    core.output_chain.reset(sotto::ChainKind::output, engine);
    engine->services = sotto::module_services();
    // The byte order is tested last, so on a big-endian host a complete engine is built and then
    // taken down again by engine_new.
    return host_is_little_endian() ? STATUS_OK : STATUS_FAILED;
}

} // namespace

extern "C" {

// The result is set to null before anything can fail, so a caller sees either a complete engine or
// null.
int32_t engine_new(Engine **out) {
    if (out == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    *out = nullptr;
    Engine *engine = new (std::nothrow) Engine{};
    if (engine == nullptr) {
        return STATUS_NO_MEMORY;
    }
    const int32_t status = build_engine(engine);
    if (status != STATUS_OK) {
        destroy_engine(engine);
        return status;
    }
    *out = engine;
    return STATUS_OK;
}

// Only stores a flag, with no lock and no allocation, which lets a signal handler call it. The
// release store pairs with the acquire load in engine_interrupted.
void engine_interrupt(Engine *engine) {
    if (sotto::engine_usable(engine)) {
        engine->core->interrupted.store(true, std::memory_order_release);
    }
}

// A null or unusable engine counts as not interrupted.
int32_t engine_interrupted(const Engine *engine) {
    return sotto::engine_usable(engine) && engine->core->interrupted.load(std::memory_order_acquire) ? 1 : 0;
}

// Null is accepted and the result is STATUS_OK in both cases.
int32_t engine_delete(Engine *engine) {
    if (engine != nullptr) {
        destroy_engine(engine);
    }
    return STATUS_OK;
}

// The list still belongs to the engine: destroy_engine frees it, so the pointer is good only until
// engine_delete.
PropertyList *engine_properties(Engine *engine) {
    return sotto::engine_usable(engine) ? engine->core->engine_properties : nullptr;
}

} // extern "C"
