/* The table of services that modules call back into. */
#ifndef SOTTO_SERVICES_H
#define SOTTO_SERVICES_H

#include "sotto/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Function pointers through which a module reaches back into the engine, each taking the engine
   first and returning an int32_t status. The stream_ slots work on the property list of the
   current stream, which input_start empties, while the engine_ slots work on the engine's own
   list. */
typedef struct ModuleServices {
    /* Returns a status, not a byte count; input_read_some is the slot that tells how many bytes
       arrived. */
    int32_t (*input_read)(Engine *engine, void *buffer, uint32_t count);
    int32_t (*input_seek)(Engine *engine, uint32_t position);
    int32_t (*codec_reset)(Engine *engine);
    int32_t (*stream_set_integer)(Engine *engine, const char *name, int32_t value);
    int32_t (*stream_get_integer)(Engine *engine, const char *name, int32_t *value);
    int32_t (*stream_set_string)(Engine *engine, const char *name, const char *text);
    /* There is no capacity argument, so `out` must have room for the whole text and its NUL, as
       for property_get_string. */
    int32_t (*stream_get_string)(Engine *engine, const char *name, char *out);
    int32_t (*stream_remove)(Engine *engine, const char *name);
    int32_t (*engine_set_integer)(Engine *engine, const char *name, int32_t value);
    int32_t (*engine_get_integer)(Engine *engine, const char *name, int32_t *value);
    int32_t (*engine_set_string)(Engine *engine, const char *name, const char *text);
    int32_t (*engine_get_string)(Engine *engine, const char *name, char *out);
    int32_t (*engine_remove)(Engine *engine, const char *name);
    int32_t (*engine_watch)(Engine *engine, const char *name, void *user_data, PropertyWatchFn callback,
                            PropertyWatcher **handle);
    int32_t (*engine_unwatch)(Engine *engine, PropertyWatcher *handle);
    int32_t (*input_seek64)(Engine *engine, uint64_t position); /* input_seek past 4 GiB */
    /* Up to `count` bytes: *got (at least 1) of them with STATUS_OK, none with
     * STATUS_END_OF_INPUT or an error. */
    int32_t (*input_read_some)(Engine *engine, void *buffer, uint32_t count, uint32_t *got);
} ModuleServices;

#ifdef __cplusplus
}
#endif

#endif
