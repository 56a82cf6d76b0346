/* The engine object through which a host drives playback. */
#ifndef SOTTO_ENGINE_H
#define SOTTO_ENGINE_H

#include "sotto/channels.h"
#include "sotto/filters.h"
#include "sotto/modules.h"
#include "sotto/properties.h"
#include "sotto/services.h"
#include "sotto/status.h"
#include "sotto/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Engine {
    InputChannel *input;
    OutputChannel *output;
    CodecChannel *codec;
    ModuleCounts *module_counts;
    StreamInfo *stream;
    PcmBlock *pcm;
    void *user_data;
    ErrorCallback callback_a; /* kept for hosts; never called */
    ErrorCallback error_callback;
    ErrorCallback callback_b; /* kept for hosts; never called */
    uint32_t reserved[2];
    ModuleServices services;
    EngineCore *core;
};

int32_t engine_new(Engine **out);
int32_t engine_delete(Engine *engine);

/* The engine-wide property list (settings that modules may watch). */
PropertyList *engine_properties(Engine *engine);

/* Reports a failure through the engine's ErrorCallback, if one is installed. */
void engine_report(Engine *engine, int32_t source, const char *category, const char *message);

#ifdef __cplusplus
}
#endif

#endif
