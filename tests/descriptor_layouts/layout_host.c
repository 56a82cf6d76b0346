/* A host built apart from the engine: its modules and filters are laid out as this file
 * declares them, not as the engine's headers do. "base" registers descriptors of the
 * base layout (version 0x40300), "extended" ones of the extended layout (0x40400). Each
 * descriptor is followed in memory by words that would crash the engine if it read them
 * as slots. The host plays a stream through an input module, an input filter, a codec,
 * an output filter and an output module, checks the bytes that arrive, seeks and checks
 * again. Exit code 0 when everything holds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sotto/sotto.h"

/* Prints the message to stderr and exits with 1, so code after a FAIL relies on its condition
   being false. The do/while makes it one statement, usable as an if branch that ends in a
   semicolon. */
#define FAIL(...)                     \
    do {                              \
        fprintf(stderr, __VA_ARGS__); \
        fputc('\n', stderr);          \
        exit(1);                      \
    } while (0)

/* ---- The layouts, written out here. ---- */

typedef struct {
    /* Slots are found by position, so the order, types and number of these fields are what is
       being tested. Moving or adding one shifts every slot after it. */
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
} BaseInputModule;

/* The base layout comes first as a whole, so its slots keep their offsets and the three added ones
   start right where a base descriptor ends. In a base descriptor those same three words are
   poison. */
typedef struct {
    BaseInputModule base;
    int32_t (*seek64)(void *instance, uint64_t position);
    uint64_t (*size64)(void *instance);
    int32_t (*read_some)(void *instance, void *buffer, uint32_t count);
} ExtendedInputModule;

typedef struct {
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
} LaidOutOutputModule; /* the same in both layouts */

typedef struct {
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
    /* Holds one pointer's place. The extended codec slots begin after it, so without it
       byte_to_fraction64 and its neighbours would each sit one word too early. */
    void *reserved;
} BaseCodecModule;

typedef struct {
    BaseCodecModule base;
    float (*byte_to_fraction64)(void *instance, uint64_t position);
    int32_t (*seek64)(void *instance, uint64_t position);
    int32_t (*seek_sample)(void *instance, uint64_t sample);
} ExtendedCodecModule;

/* Filter slots take the FilterNode instead of an instance, because a filter needs the node to
   reach the next one in its chain. */
typedef struct {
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
} BaseInputFilter;

typedef struct {
    BaseInputFilter base;
    int32_t (*seek64)(FilterNode *node, uint64_t position);
    uint64_t (*size64)(FilterNode *node);
    int32_t (*read_some)(FilterNode *node, void *buffer, uint32_t count);
} ExtendedInputFilter;

typedef struct {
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
} LaidOutOutputFilter; /* the same in both layouts */

/* What the engine would find if it read past a descriptor: words that are no functions. */
#define POISON_WORDS 8
/* Eight words cover more than the three slots that each extended layout adds, so an engine that
   takes a base descriptor for an extended one reads only poison there. */
static void poison(void **words) {
    for (int i = 0; i < POISON_WORDS; ++i) {
        /* The value is not null, so a slot test against NULL would accept it and the call through
           it would crash. The cast through uintptr_t cuts the constant to pointer width where
           pointers are narrower than 64 bits. */
        words[i] = (void *)(uintptr_t)0xA5A5A5A5A5A5A5A5ull;
    }
}

/* ---- The stream and what the modules saw. ---- */

enum { STREAM_BYTES = 4096, BLOCK_BYTES = 64, SEEK_TARGET = 1024 };

/* The input module serves source and the output module fills captured. play() compares the two. */
static unsigned char source[STREAM_BYTES];
static unsigned char captured[STREAM_BYTES];
/* Fill level of captured and also the index of the next write. play() sets it back to 0 before
   each run. */
static uint32_t captured_bytes;

/* Each slot has its own counter, so main can tell which of two possible slots the engine used. The
   last seek positions are 64 bits wide to hold what either seek variant received. Static storage
   starts them all at 0. */
static struct {
    int memory_read, memory_read_some, memory_seek, memory_seek64;
    int filter_read, filter_read_some, filter_seek, filter_seek64;
    int codec_seek, codec_seek64, output_filter_writes;
    uint64_t last_input_seek, last_codec_seek;
} calls;

typedef struct {
    uint32_t position;
} MemoryInput;

/* A probe answers 0 to claim a name and -1 to decline it. A NULL name is declined before strcmp
   could read it. */
static int32_t memory_probe(const char *name) { return name != NULL && strcmp(name, "memory.layout") == 0 ? 0 : -1; }
/* calloc leaves the position at 0. On failure *instance is set to NULL as well, together with
   STATUS_NO_MEMORY. */
static int32_t memory_new(void **instance, const char *name, ModuleEntry *entry, Engine *engine) {
    (void)name, (void)entry, (void)engine;
    *instance = calloc(1, sizeof(MemoryInput));
    return *instance != NULL ? STATUS_OK : STATUS_NO_MEMORY;
}
static int32_t memory_delete(void *instance) {
    free(instance);
    return STATUS_OK;
}
/* Opening rewinds, so a reopened instance starts at the first byte again. */
static int32_t memory_open(void *instance) {
    ((MemoryInput *)instance)->position = 0;
    return STATUS_OK;
}
static int32_t memory_close(void *instance) {
    (void)instance;
    return STATUS_OK;
}
/* Copies at most what is left and advances by that much: at position 4090 a request for 64 bytes
   gives 6, and at 4096 it gives 0. The position must not exceed STREAM_BYTES, because the
   subtraction is unsigned and would wrap. */
static uint32_t take(MemoryInput *in, void *buffer, uint32_t count) {
    const uint32_t left = STREAM_BYTES - in->position;
    const uint32_t n = count < left ? count : left;
    memcpy(buffer, source + in->position, n);
    in->position += n;
    return n;
}
/* All or nothing, as the base layout's read is. */
static int32_t memory_read(void *instance, void *buffer, uint32_t count) {
    ++calls.memory_read;
    MemoryInput *in = instance;
    /* With 32 bytes left, a request for 64 returns 0 and leaves the position where it was. Only a
       request that fits goes to take(), which then delivers it in full. */
    return STREAM_BYTES - in->position < count ? 0 : (int32_t)take(in, buffer, count);
}
/* Unlike memory_read, this may return fewer bytes than asked for. Only the extended descriptor
   offers it. */
static int32_t memory_read_some(void *instance, void *buffer, uint32_t count) {
    ++calls.memory_read_some;
    return (int32_t)take(instance, buffer, count);
}
/* Notes the position so that main can check that the engine passed on the one it was given. */
static int32_t memory_seek(void *instance, uint32_t position) {
    ++calls.memory_seek;
    calls.last_input_seek = position;
    ((MemoryInput *)instance)->position = position;
    return STATUS_OK;
}
static int32_t memory_seek64(void *instance, uint64_t position) {
    ++calls.memory_seek64;
    /* The full 64-bit value is noted before the cast below narrows it, so a wrong upper half would
       still show in main's comparison. */
    calls.last_input_seek = position;
    ((MemoryInput *)instance)->position = (uint32_t)position;
    return STATUS_OK;
}
static uint32_t memory_seekable(void *instance) {
    (void)instance;
    return INPUT_SEEKABLE;
}
static uint32_t memory_size(void *instance) {
    (void)instance;
    return STREAM_BYTES;
}
/* Gives the same size as memory_size, so main can expect one value in engine->input->size64
   whichever layout is registered. */
static uint64_t memory_size64(void *instance) {
    (void)instance;
    return STREAM_BYTES;
}

typedef struct {
    /* decode receives only the instance, so the engine whose input_read service it calls has to be
       kept here. */
    Engine *engine;
} LayoutCodec;

/* Claims the same stream name as memory_probe, so opening that one name can find both the input
   module and the codec. The MIME type has no say. */
static int32_t codec_probe(const char *mime_type, const char *stream_name) {
    (void)mime_type;
    return stream_name != NULL && strcmp(stream_name, "memory.layout") == 0 ? 0 : -1;
}
/* Fills in only the fields that the flags ask for and leaves the others as the caller had them. */
static int32_t codec_query(ModuleInfo *info, uint32_t flags) {
    if (flags & QUERY_IDENTITY) {
        strcpy(info->name, "layout codec");
        strcpy(info->text, "1");
    }
    if (flags & QUERY_BLOCK_SIZE) {
        /* Must be no less than what codec_decode writes in one call, since a buffer may be sized
           from it. Both use BLOCK_BYTES. */
        info->block_size = BLOCK_BYTES;
    }
    if (flags & QUERY_CODEC_FLAGS) {
        info->flags = 0;
    }
    return STATUS_OK;
}
static int32_t codec_new(void **instance, const char *mime_type, const char *stream_name, ModuleEntry *entry,
                         Engine *engine) {
    (void)mime_type, (void)stream_name, (void)entry;
    LayoutCodec *codec = calloc(1, sizeof(LayoutCodec));
    if (codec == NULL) {
        /* *instance is left untouched on this path, so the caller has to go by the status. */
        return STATUS_NO_MEMORY;
    }
    codec->engine = engine;
    *instance = codec;
    return STATUS_OK;
}
static int32_t codec_delete(void *instance) {
    free(instance);
    return STATUS_OK;
}
/* Each block is the next 64 bytes of the stream, taken as 32 mono 16-bit frames. */
static int32_t codec_decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    (void)info;
    Engine *engine = ((LayoutCodec *)instance)->engine;
    /* Reading through the engine's service, not from source directly, is what brings the input
       filter and the input module into play. */
    const int32_t status = engine->services.input_read(engine, pcm->data, BLOCK_BYTES);
    if (status != STATUS_OK) {
        /* Handed on unchanged and before any format field is set. The loop in play() depends on
           the end of the input arriving as a status. */
        return status;
    }
    /* 64 bytes / 2 bytes per sample / 1 channel = 32 frames, so the output receives the same 64
       bytes that were read. capture_write insists on exactly this sample size, channel count and
       rate. */
    pcm->frames = BLOCK_BYTES / 2;
    pcm->bytes_per_sample = 2;
    pcm->channels = 1;
    pcm->sample_rate = 8000;
    return STATUS_OK;
}
/* Blocks do not depend on earlier ones, so there is no decoder state to reset and the call is only
   recorded. */
static int32_t codec_seek(void *instance, uint32_t position) {
    (void)instance;
    ++calls.codec_seek;
    calls.last_codec_seek = position;
    return STATUS_OK;
}
static int32_t codec_seek64(void *instance, uint64_t position) {
    (void)instance;
    ++calls.codec_seek64;
    calls.last_codec_seek = position;
    return STATUS_OK;
}

static int32_t capture_probe(const char *name) { return name != NULL && strcmp(name, "capture") == 0 ? 0 : -1; }
/* Nothing is allocated. The address of captured_bytes merely serves as a non-null instance, so it
   must never be freed. */
static int32_t capture_new(void **instance, const char *name, ModuleEntry *entry, Engine *engine) {
    (void)name, (void)entry, (void)engine;
    *instance = &captured_bytes;
    return STATUS_OK;
}
/* Stands in the delete, open and close slots alike, which share this signature. It can do nothing
   on delete because capture_new owns no memory. */
static int32_t capture_nothing(void *instance) {
    (void)instance;
    return STATUS_OK;
}
static int32_t capture_write(void *instance, const void *data, uint32_t bytes, uint32_t bytes_per_sample,
                             uint32_t channels, uint32_t sample_rate) {
    (void)instance;
    /* The last condition keeps the copy below inside captured: after 4096 bytes even one more byte
       fails. Since FAIL exits, the memcpy is reached only with a write that fits. */
    if (bytes_per_sample != 2 || channels != 1 || sample_rate != 8000 || captured_bytes + bytes > STREAM_BYTES) {
        FAIL("unexpected write of %u bytes (%u/%u/%u)", bytes, bytes_per_sample, channels, sample_rate);
    }
    memcpy(captured + captured_bytes, data, bytes);
    captured_bytes += bytes;
    return STATUS_OK;
}

static const char *input_filter_name(void) { return "layout input filter"; }
static int32_t filter_read(FilterNode *node, void *buffer, uint32_t count) {
    ++calls.filter_read;
    /* The call goes to the next node's descriptor and passes that node, not this one, so each
       element of the chain sees its own state. Without forwarding, the input module would never be
       asked. */
    return node->next->descriptor.input.read(node->next, buffer, count);
}
static int32_t filter_read_some(FilterNode *node, void *buffer, uint32_t count) {
    ++calls.filter_read_some;
    /* Calls the next read_some without testing it for NULL. That holds because this filter offers
       the slot only in the extended set, where the input module has one too. */
    return node->next->descriptor.input.read_some(node->next, buffer, count);
}
static int32_t filter_seek(FilterNode *node, uint32_t position) {
    ++calls.filter_seek;
    return node->next->descriptor.input.seek(node->next, position);
}
/* Like filter_read_some, this belongs to the extended set only and relies on the next node having
   the 64-bit slot. */
static int32_t filter_seek64(FilterNode *node, uint64_t position) {
    ++calls.filter_seek64;
    return node->next->descriptor.input.seek64(node->next, position);
}

static const char *output_filter_name(void) { return "layout output filter"; }
/* Passes data and format on unaltered, so the bytes in captured can be compared directly with
   source. The counter proves that the filter was in the path. */
static int32_t filter_write(FilterNode *node, const void *data, uint32_t bytes, uint32_t bytes_per_sample,
                            uint32_t channels, uint32_t sample_rate) {
    ++calls.output_filter_writes;
    return node->next->descriptor.output.write(node->next, data, bytes, bytes_per_sample, channels, sample_rate);
}

/* ---- Descriptors, each with poison after its end. ---- */

static BaseInputModule base_input(uint32_t version) {
    /* Values are matched to fields by position, so they have to follow the declared order. The
       query and command slots stay NULL. */
    BaseInputModule d = {version,      memory_probe, NULL,        memory_new,      memory_delete, memory_open,
                         memory_close, memory_read,  memory_seek, memory_seekable, memory_size,   NULL};
    return d;
}
static BaseCodecModule base_codec(uint32_t version) {
    /* The seven NULLs on both sides of codec_seek matter by their count: seek is the twelfth
       field. Without byte_to_fraction and the settings slots, the engine has to manage with a
       codec that lacks them. */
    BaseCodecModule d = {version, codec_probe, codec_query, codec_new,  codec_delete, codec_decode, NULL, NULL,
                         NULL,    NULL,        NULL,        codec_seek, NULL,         NULL,         NULL, NULL};
    return d;
}
static BaseInputFilter base_input_filter(uint32_t version) {
    /* Without new_instance the filter has no state of its own. Its seekable and size slots are
       NULL too, yet main still expects the module's size and seekability with this filter in the
       chain. */
    BaseInputFilter d = {version,     input_filter_name, NULL, NULL, NULL, NULL,
                         filter_read, filter_seek,       NULL, NULL, NULL};
    return d;
}

static void register_all(Engine *engine, int extended) {
    /* The version word has to agree with the structs chosen below, as it is all that tells the
       engine how many slots may be read. */
    const uint32_t version = extended ? 0x40400u : 0x40300u;
    int32_t number[3];
    if (extended) {
        /* The descriptor ends in a pointer, so no padding separates it from the words that follow
           and the poison starts exactly at the next slot. */
        struct {
            ExtendedInputModule d;
            void *after[POISON_WORDS];
        } input = {{base_input(version), memory_seek64, memory_size64, memory_read_some}, {0}};
        struct {
            ExtendedCodecModule d;
            /* byte_to_fraction64 and seek_sample are deliberately NULL. check_copies expects them
               to be NULL in the registry as well. */
            void *after[POISON_WORDS];
        } codec = {{base_codec(version), NULL, codec_seek64, NULL}, {0}};
        struct {
            ExtendedInputFilter d;
            void *after[POISON_WORDS];
        } filter = {{base_input_filter(version), filter_seek64, NULL, filter_read_some}, {0}};
        /* This has to precede registration, which is when the engine reads the descriptors. The
           {0} above would otherwise leave NULLs, which look like slots that are merely absent. */
        poison(input.after), poison(codec.after), poison(filter.after);
        /* A pointer to the wrapper is also a pointer to its first member, the descriptor. These
           are locals of this block, so later calls can work only from what the engine copied. */
        number[0] = register_input_module(engine, (const InputModule *)&input);
        number[1] = register_codec_module(engine, (const CodecModule *)&codec);
        number[2] = insert_input_filter(engine, (const InputFilter *)&filter, FILTER_LAST);
    } else {
        struct {
            BaseInputModule d;
            void *after[POISON_WORDS];
        } input = {base_input(version), {0}};
        struct {
            BaseCodecModule d;
            void *after[POISON_WORDS];
        } codec = {base_codec(version), {0}};
        struct {
            BaseInputFilter d;
            void *after[POISON_WORDS];
        } filter = {base_input_filter(version), {0}};
        /* Here the poison lies where the extended slots would be: the first word after the input
           descriptor is in the place of seek64. */
        poison(input.after), poison(codec.after), poison(filter.after);
        number[0] = register_input_module(engine, (const InputModule *)&input);
        number[1] = register_codec_module(engine, (const CodecModule *)&codec);
        number[2] = insert_input_filter(engine, (const InputFilter *)&filter, FILTER_LAST);
    }
    /* One definition serves both cases, as only the version differs. With get_buffer and control
       NULL, the module supplies no buffer and learns the format from the arguments of each write. */
    struct {
        LaidOutOutputModule d;
        void *after[POISON_WORDS];
    } output = {{version, capture_probe, NULL, capture_new, capture_nothing, capture_nothing, capture_nothing,
                 capture_write, NULL, NULL, NULL, NULL, NULL, NULL},
                {0}};
    struct {
        LaidOutOutputFilter d;
        void *after[POISON_WORDS];
    } output_filter = {
        {version, output_filter_name, NULL, NULL, NULL, NULL, filter_write, NULL, NULL, NULL, NULL, NULL, NULL}, {0}};
    poison(output.after), poison(output_filter.after);
    /* The modules are expected to get number 0 and the filters 1. The output side is registered
       inside this condition, so it is skipped if the input side already failed, and the message
       shows the input side's numbers only. */
    if (number[0] != 0 || number[1] != 0 || number[2] != 1 ||
        register_output_module(engine, (const OutputModule *)&output) != 0 ||
        insert_output_filter(engine, (const OutputFilter *)&output_filter, FILTER_LAST) != 1) {
        FAIL("registration refused: %d %d %d", number[0], number[1], number[2]);
    }
}

/* The registry's copy of a base descriptor has no slots past the base layout. */
static void check_copies(Engine *engine, int extended) {
    /* Both lookups go by number 0, the one register_all received, with no name to match. */
    const ModuleEntry *input = find_input_module(engine, 0, NULL);
    const ModuleEntry *codec = find_codec_module(engine, 0, NULL, NULL);
    if (input == NULL || codec == NULL) {
        FAIL("registered modules not found");
    }
    /* The && yields exactly 0 or 1, which allows the comparison with extended below. That in turn
       needs extended to be 0 or 1, as main's == makes it. */
    const int input_has_64 = input->descriptor.input.seek64 != NULL && input->descriptor.input.size64 != NULL &&
                             input->descriptor.input.read_some != NULL;
    const int codec_has_64 = codec->descriptor.codec.seek64 != NULL;
    /* The last two slots must be NULL in both cases: the extended descriptor sets them so, and for
       a base one anything else would be poison taken for a slot. */
    if (input_has_64 != extended || codec_has_64 != extended || codec->descriptor.codec.byte_to_fraction64 != NULL ||
        codec->descriptor.codec.seek_sample != NULL) {
        FAIL("registry copies hold slots the descriptors do not have");
    }
}

/* Decodes to the end of the stream and expects what arrived to be source from the given offset on.
   The caller must already have placed the input there. */
static void play(Engine *engine, uint32_t from) {
    captured_bytes = 0;
    int32_t status;
    /* Each successful step brings one block, so a run from 0 takes 64 steps and one from 1024
       takes 48. */
    while ((status = decode_step(engine)) == STATUS_OK) {}
    if (status != STATUS_END_OF_INPUT) {
        FAIL("decode_step ended with %d", status);
    }
    /* The length is checked first, so memcmp compares the whole expected range: 4096 - 1024 = 3072
       bytes after the seek. */
    if (captured_bytes != STREAM_BYTES - from || memcmp(captured, source + from, captured_bytes) != 0) {
        FAIL("played %u bytes from %u, not the stream's", captured_bytes, from);
    }
}

int main(int argc, char **argv) {
    if (argc != 2 || (strcmp(argv[1], "base") != 0 && strcmp(argv[1], "extended") != 0)) {
        FAIL("usage: layout_host base|extended");
    }
    const int extended = strcmp(argv[1], "extended") == 0;
    for (int i = 0; i < STREAM_BYTES; ++i) {
        /* i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each run of 256 by one:
           byte 0 is 0, byte 256 is 1 and byte 1024 is 4. Data from the wrong 256-byte run
           therefore does not match. */
        source[i] = (unsigned char)(i * 7 + i / 256);
    }
    Engine *engine = NULL;
    if (engine_new(&engine) != STATUS_OK) {
        FAIL("engine_new failed");
    }
    register_all(engine, extended);
    check_copies(engine, extended);
    /* The two names are those that the probes accept. Modules have to be registered by now, and
       each start follows its own open. The || stops at the first failure. */
    if (input_open(engine, "memory.layout", -1) != STATUS_OK || input_start(engine) != STATUS_OK ||
        output_open(engine, "capture", -1) != STATUS_OK || output_start(engine) != STATUS_OK) {
        FAIL("could not start");
    }
    if (engine->input->size64 != STREAM_BYTES || !(engine->input->capabilities & INPUT_SEEKABLE)) {
        FAIL("size %llu, capabilities %u", (unsigned long long)engine->input->size64, engine->input->capabilities);
    }
    play(engine, 0);

    /* The stream has just been played to its end, so this also shows that a seek makes it readable
       again. 1024 is a multiple of 64, which leaves whole blocks for the all-or-nothing read. */
    if (input_seek(engine, SEEK_TARGET) != STATUS_OK || calls.last_input_seek != SEEK_TARGET ||
        calls.last_codec_seek != SEEK_TARGET) {
        FAIL("seek did not reach the modules");
    }
    play(engine, SEEK_TARGET);

    /* A base module's reads stay whole reads; its seeks the 32-bit ones. */
    const int used_base = calls.memory_read > 0 && calls.filter_read > 0 && calls.memory_seek == 1 &&
                          calls.filter_seek == 1 && calls.codec_seek == 1;
    const int used_64 = calls.memory_seek64 == 1 && calls.filter_seek64 == 1 && calls.codec_seek64 == 1;
    /* For extended modules the three 64-bit seeks are required, while reads may take either slot.
       For base modules the 32-bit calls are required and a single 64-bit one is an error. */
    if (extended ? !used_64 : (!used_base || calls.memory_seek64 || calls.filter_seek64 || calls.codec_seek64)) {
        FAIL("calls: read %d/%d seek %d/%d/%d seek64 %d/%d/%d", calls.memory_read, calls.filter_read, calls.memory_seek,
             calls.filter_seek, calls.codec_seek, calls.memory_seek64, calls.filter_seek64, calls.codec_seek64);
    }
    if (calls.output_filter_writes == 0) {
        FAIL("the output filter saw no write");
    }
    /* Both sides are stopped before they are released, and the engine goes last because the other
       calls still need it. */
    if (input_stop(engine) != STATUS_OK || output_stop(engine) != STATUS_OK || input_release(engine) != STATUS_OK ||
        output_release(engine) != STATUS_OK || engine_delete(engine) != STATUS_OK) {
        FAIL("could not stop");
    }
    return 0;
}
