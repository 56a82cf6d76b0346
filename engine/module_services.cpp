/*
 * Builds the table of callbacks that modules use to reach the engine. Reading and seeking go
 * straight to the input channel's functions; the rest are thin wrappers here that check the engine
 * and forward to a property list or the codec. Two lists are involved: the current stream's, where
 * each set or remove also raises INFO_METADATA_CHANGED, and the engine's own, which can be
 * watched. Names, values and buffers are passed on as given, and the status of the property call
 * is returned unchanged.
 */
#include "engine/module_services.h"

#include "engine/engine_core.h"

namespace {

PropertyList *stream_list(Engine *engine) { return engine->stream->info.properties; }
PropertyList *engine_list(Engine *engine) { return engine->core->engine_properties; }

// Every change to the stream's metadata is flagged, even one that then fails.
PropertyList *changed_stream_list(Engine *engine) {
    // The flag is only added here, never cleared, so several changes in a row show up as one. The
    // wrappers call this while building the argument list, hence before the property call runs.
    engine->stream->info.changes |= INFO_METADATA_CHANGED;
    return stream_list(engine);
}

// Needs a started input. A missing codec, or one without a `reset` slot, still counts as success,
// because there is then nothing to reset.
int32_t codec_reset(Engine *engine) {
    if (const int32_t status = input_check_state(engine, 1); status != STATUS_OK) {
        return status;
    }
    const CodecChannel &codec = *engine->codec;
    if (sotto::codec_selected(engine) && codec.descriptor->reset != nullptr) {
        codec.descriptor->reset(codec.instance);
    }
    return STATUS_OK;
}

int32_t stream_set_integer(Engine *engine, const char *name, int32_t value) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_set_integer(changed_stream_list(engine), name, value);
}

// Reads use the plain list, so looking a value up does not mark the metadata as changed.
int32_t stream_get_integer(Engine *engine, const char *name, int32_t *value) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_get_integer(stream_list(engine), name, value);
}

int32_t stream_set_string(Engine *engine, const char *name, const char *text) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_set_string(changed_stream_list(engine), name, text);
}

// The size of `out` is not known here: the caller must provide room for the whole text and its
// NUL.
int32_t stream_get_string(Engine *engine, const char *name, char *out) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_get_string(stream_list(engine), name, out);
}

int32_t stream_remove(Engine *engine, const char *name) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_remove(changed_stream_list(engine), name);
}

// Unlike the stream's setters this raises no change flag; those interested in an engine property
// register through engine_watch.
int32_t engine_set_integer(Engine *engine, const char *name, int32_t value) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_set_integer(engine_list(engine), name, value);
}

int32_t engine_get_integer(Engine *engine, const char *name, int32_t *value) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_get_integer(engine_list(engine), name, value);
}

int32_t engine_set_string(Engine *engine, const char *name, const char *text) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_set_string(engine_list(engine), name, text);
}

int32_t engine_get_string(Engine *engine, const char *name, char *out) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_get_string(engine_list(engine), name, out);
}

int32_t engine_remove(Engine *engine, const char *name) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_remove(engine_list(engine), name);
}

// The handle stored through `handle` is what engine_unwatch takes to end the watch. Both act on
// the engine's list, so a handle from another list does not belong here.
int32_t engine_watch(Engine *engine, const char *name, void *user_data, PropertyWatchFn callback,
                     PropertyWatcher **handle) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_watch(engine_list(engine), name, user_data, callback, handle);
}

int32_t engine_unwatch(Engine *engine, PropertyWatcher *handle) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    return property_unwatch(engine_list(engine), handle);
}

} // namespace

namespace sotto {

// Returns the table by value, so the caller decides where it lives. It starts zeroed, which leaves
// a slot without an assignment below null: a slot added to ModuleServices needs its line here too.
ModuleServices module_services() noexcept {
    ModuleServices services{};
    services.input_read = input_read;
    services.input_seek = input_seek;
    services.codec_reset = codec_reset;
    services.stream_set_integer = stream_set_integer;
    services.stream_get_integer = stream_get_integer;
    services.stream_set_string = stream_set_string;
    services.stream_get_string = stream_get_string;
    services.stream_remove = stream_remove;
    services.engine_set_integer = engine_set_integer;
    services.engine_get_integer = engine_get_integer;
    services.engine_set_string = engine_set_string;
    services.engine_get_string = engine_get_string;
    services.engine_remove = engine_remove;
    services.engine_watch = engine_watch;
    services.engine_unwatch = engine_unwatch;
    // The input functions are used without a wrapper because they have the slots' signatures and
    // check the engine and its state themselves.
    services.input_seek64 = input_seek64;
    services.input_read_some = input_read_some;
    return services;
}

} // namespace sotto
