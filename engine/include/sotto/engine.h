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

/* Asks the engine to stop playing at once: the output drops the audio it has queued
 * and not yet played, and waits that are under way (for a free device buffer, for the
 * device to play out) return without waiting further. It cannot be undone: the output
 * plays nothing more. Safe to call from a signal handler and from any thread, once the
 * engine exists and until engine_delete begins. */
void engine_interrupt(Engine *engine);
/* Nonzero once engine_interrupt has been called. */
int32_t engine_interrupted(const Engine *engine);

/* Reports a failure through the engine's ErrorCallback, if one is installed. */
void engine_report(Engine *engine, int32_t source, const char *category, const char *message);

#ifdef __cplusplus
}
#endif

#endif
