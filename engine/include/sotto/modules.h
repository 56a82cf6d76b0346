/* Module descriptors and the module registries. */
#ifndef SOTTO_MODULES_H
#define SOTTO_MODULES_H

#include "sotto/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct InputModule {
    uint32_t version;
    int32_t (*probe)(const char *name);
    int32_t (*query)(ModuleInfo *info, uint32_t flags);
    int32_t (*new_instance)(void **instance, const char *name, ModuleEntry *entry, Engine *engine);
    int32_t (*delete_instance)(void *instance);
    int32_t (*open)(void *instance);
    int32_t (*close)(void *instance);
    int32_t (*read)(void *instance, void *buffer, uint32_t count);
    int32_t (*seek)(void *instance, uint32_t position);
    uint32_t (*seekable)(void *instance);
    uint32_t (*size)(void *instance);
    int32_t (*command)(void *instance, int32_t a, int32_t b, int32_t c);
    /* The base layout ends here; the slots below exist from MODULE_INTERFACE_VERSION on.
     * Optional 64-bit forms of seek and size, for streams past 4 GiB; the engine uses
     * them when present and the 32-bit slots otherwise. */
    int32_t (*seek64)(void *instance, uint64_t position);
    uint64_t (*size64)(void *instance);
    /* Optional: whatever part of `count` bytes is at hand, at least 1 (waiting only
     * until some arrive); returns how many, 0 at the end, or a negative status. The
     * engine reads one byte at a time through `read` where it is absent. */
    int32_t (*read_some)(void *instance, void *buffer, uint32_t count);
} InputModule;

typedef struct OutputModule {
    uint32_t version;
    int32_t (*probe)(const char *name);
    int32_t (*query)(ModuleInfo *info, uint32_t flags);
    int32_t (*new_instance)(void **instance, const char *name, ModuleEntry *entry, Engine *engine);
    int32_t (*delete_instance)(void *instance);
    int32_t (*open)(void *instance);
    int32_t (*close)(void *instance);
    int32_t (*write)(void *instance, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
                     uint32_t sample_rate);
    void *(*get_buffer)(void *instance, uint32_t min_bytes);
    int32_t (*control)(void *instance, const OutputControl *control, uint32_t mask);
    int32_t (*inquire)(void *instance, OutputControl *control, uint32_t mask);
    int32_t (*delay)(void *instance, uint32_t *delay);
    uint32_t (*capabilities)(void *instance);
    int32_t (*command)(void *instance, int32_t a, int32_t b, int32_t c);
} OutputModule;

typedef struct CodecModule {
    uint32_t version;
    int32_t (*probe)(const char *mime_type, const char *stream_name);
    int32_t (*query)(ModuleInfo *info, uint32_t flags);
    int32_t (*new_instance)(void **instance, const char *mime_type, const char *stream_name, ModuleEntry *entry,
                            Engine *engine);
    int32_t (*delete_instance)(void *instance);
    int32_t (*decode)(void *instance, PcmBlock *pcm, CodecStreamInfo *info);
    int32_t (*scan)(void *instance, CodecStreamInfo *info);
    float (*byte_to_fraction)(void *instance, uint32_t position);
    float (*time_to_byte_fraction)(void *instance, float fraction);
    int32_t (*start)(void *instance, const char *mime_type, const char *stream_name);
    int32_t (*stop)(void *instance);
    int32_t (*seek)(void *instance, uint32_t position);
    int32_t (*reset)(void *instance);
    int32_t (*set_settings)(void *instance, const CodecSettings *settings, uint32_t mask);
    int32_t (*get_settings)(void *instance, CodecSettings *settings, uint32_t mask);
    void *reserved;
    /* The base layout ends here; the slots below exist from MODULE_INTERFACE_VERSION on.
     * Optional 64-bit forms of byte_to_fraction and seek, for positions past 4 GiB; the
     * engine uses them when present and the 32-bit slots otherwise. */
    float (*byte_to_fraction64)(void *instance, uint64_t position);
    int32_t (*seek64)(void *instance, uint64_t position);
    /* Optional, called for the play controls (sotto/play_controls.h): moves the stream
     * so that the next decoded PCM frame is frame `sample` of the stream's audio
     * (counted from the first frame delivered, after any gapless trimming); returns
     * STATUS_OK or an error status. After an error the stream may be anywhere. */
    int32_t (*seek_sample)(void *instance, uint64_t sample);
} CodecModule;

/* The registry keeps a copy of the part of the descriptor that its version holds; the
 * slots past it are null in the copy. */
struct ModuleEntry {
    int32_t number;
    int32_t reserved;
    union {
        InputModule input;
        OutputModule output;
        CodecModule codec;
    } descriptor;
    ModuleEntry *next;
};

/* Registration copies the descriptor (as much of it as its version holds); returns the
 * module number or a negative status (STATUS_BAD_VERSION for a version other than
 * MODULE_INTERFACE_BASE_VERSION and MODULE_INTERFACE_VERSION). */
int32_t register_input_module(Engine *engine, const InputModule *descriptor);
int32_t register_output_module(Engine *engine, const OutputModule *descriptor);
int32_t register_codec_module(Engine *engine, const CodecModule *descriptor);

/* number -1 chooses by name (newest module first). */
ModuleEntry *find_input_module(Engine *engine, int32_t number, const char *name);
ModuleEntry *find_output_module(Engine *engine, int32_t number, const char *name);
ModuleEntry *find_codec_module(Engine *engine, int32_t number, const char *mime_type, const char *stream_name);

int32_t query_input_module(Engine *engine, int32_t number, ModuleInfo *info, uint32_t flags);
int32_t query_output_module(Engine *engine, int32_t number, ModuleInfo *info, uint32_t flags);
int32_t query_codec_module(Engine *engine, int32_t number, ModuleInfo *info, uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif
