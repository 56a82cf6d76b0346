/* Filter chains between the channels and their modules. */
#ifndef SOTTO_FILTERS_H
#define SOTTO_FILTERS_H

#include "sotto/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct InputFilter {
    uint32_t version;
    const char *(*name)(void);
    int32_t (*new_instance)(void **instance, int32_t id, Engine *engine);
    void (*delete_instance)(void *instance);
    int32_t (*open)(FilterNode *node);
    int32_t (*close)(FilterNode *node);
    int32_t (*read)(FilterNode *node, void *buffer, uint32_t count);
    int32_t (*seek)(FilterNode *node, uint32_t position);
    uint32_t (*seekable)(FilterNode *node);
    uint32_t (*size)(FilterNode *node);
    int32_t (*command)(FilterNode *node, int32_t a, int32_t b, int32_t c);
    /* The base layout ends here; the slots below exist from MODULE_INTERFACE_VERSION on
     * (a base filter is treated as one that leaves them empty).
     * 64-bit forms of seek and size. A filter that fills seek or size but not these has
     * its 32-bit operation called (seek64 fails past 4 GiB); one that fills neither
     * passes both on. */
    int32_t (*seek64)(FilterNode *node, uint64_t position);
    uint64_t (*size64)(FilterNode *node);
    /* Reads of "up to count" bytes, as InputModule.read_some. A filter that fills read
     * but not this has its read called for one byte at a time; one that fills neither
     * passes it on. */
    int32_t (*read_some)(FilterNode *node, void *buffer, uint32_t count);
} InputFilter;

typedef struct OutputFilter {
    uint32_t version;
    const char *(*name)(void);
    int32_t (*new_instance)(void **instance, int32_t id, Engine *engine);
    void (*delete_instance)(void *instance);
    int32_t (*open)(FilterNode *node);
    int32_t (*close)(FilterNode *node);
    int32_t (*write)(FilterNode *node, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
                     uint32_t sample_rate);
    void *(*get_buffer)(FilterNode *node, uint32_t min_bytes);
    int32_t (*control)(FilterNode *node, const OutputControl *control, uint32_t mask);
    int32_t (*inquire)(FilterNode *node, OutputControl *control, uint32_t mask);
    int32_t (*delay)(FilterNode *node, uint32_t *delay);
    uint32_t (*capabilities)(FilterNode *node);
    int32_t (*command)(FilterNode *node, int32_t a, int32_t b, int32_t c);
} OutputFilter;

struct FilterNode {
    int32_t id; /* 0 only for the terminal node */
    void *instance;
    union {
        InputFilter input;
        OutputFilter output;
    } descriptor;
    FilterNode *next; /* toward the module */
    FilterNode *prev; /* toward the head */
};

/* Removal selectors. */
#define FILTER_BY_NAME (-2)
#define FILTER_FIRST   (-1)
#define FILTER_LAST    0

typedef void (*FilterVisitor)(void *user_data, FilterNode *node);

int32_t insert_input_filter(Engine *engine, const InputFilter *filter, int32_t position);
int32_t insert_output_filter(Engine *engine, const OutputFilter *filter, int32_t position);
int32_t remove_input_filter(Engine *engine, const char *name, int32_t which);
int32_t remove_output_filter(Engine *engine, const char *name, int32_t which);
int32_t for_each_input_filter(Engine *engine, void *user_data, FilterVisitor visit);
int32_t for_each_output_filter(Engine *engine, void *user_data, FilterVisitor visit);

#ifdef __cplusplus
}
#endif

#endif
