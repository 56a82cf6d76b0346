/* The input, output and codec channels and the decode step. */
#ifndef SOTTO_CHANNELS_H
#define SOTTO_CHANNELS_H

#include "sotto/modules.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct InputChannel {
    uint32_t state; /* 0 not started, 1 started */
    uint32_t capabilities;
    uint32_t position; /* position64, or 0xFFFFFFFF when it does not fit */
    uint32_t size;     /* size64, or 0xFFFFFFFF when it does not fit */
    void *instance;
    const InputModule *descriptor;
    char *name;
    const char *mime_type;
    /* The whole byte position (bytes delivered since the start, or the target of the
     * last seek) and stream size (0 = unknown); the 32-bit fields above follow them. */
    uint64_t position64;
    uint64_t size64;
} InputChannel;

typedef struct OutputChannel {
    uint32_t state;
    uint32_t capabilities;
    void *instance;
    const OutputModule *descriptor;
    char *name;
} OutputChannel;

typedef struct CodecChannel {
    void *instance;
    const CodecModule *descriptor;
    uint32_t block_size;
    uint32_t capabilities;
} CodecChannel;

/* Input channel. */
int32_t input_open(Engine *engine, const char *name, int32_t module_number);
int32_t input_release(Engine *engine);
int32_t input_start(Engine *engine);
int32_t input_stop(Engine *engine);
int32_t input_check_state(Engine *engine, uint32_t wanted);
int32_t input_read(Engine *engine, void *buffer, uint32_t count);
/* Whatever part of `count` bytes the input has at hand, at least one: *got of them with
 * STATUS_OK; STATUS_END_OF_INPUT (or an error) with none. input_read takes all or
 * nothing. */
int32_t input_read_some(Engine *engine, void *buffer, uint32_t count, uint32_t *got);
int32_t input_seek(Engine *engine, uint32_t position);
/* The same for any byte position, also past 4 GiB. */
int32_t input_seek64(Engine *engine, uint64_t position);
int32_t input_seek_fraction(Engine *engine, float fraction);
int32_t input_seek_seconds(Engine *engine, float seconds);
int32_t input_seek_time(Engine *engine, const ElapsedTime *time);
int32_t input_command(Engine *engine, int32_t a, int32_t b, int32_t c);
void split_seconds(float seconds, ElapsedTime *out);
float time_to_seconds(const ElapsedTime *time);

/* Output channel. */
int32_t output_open(Engine *engine, const char *name, int32_t module_number);
int32_t output_release(Engine *engine);
int32_t output_start(Engine *engine);
int32_t output_stop(Engine *engine);
int32_t output_check_state(Engine *engine, uint32_t wanted);
int32_t output_write(Engine *engine, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
                     uint32_t sample_rate);
int32_t output_control(Engine *engine, const OutputControl *control, uint32_t mask);
int32_t output_inquire(Engine *engine, OutputControl *control, uint32_t mask);
int32_t output_command(Engine *engine, int32_t a, int32_t b, int32_t c);

/* Codec channel and decode step. */
int32_t select_codec(Engine *engine);
int32_t set_mono_mode(Engine *engine, int32_t mode);
int32_t get_mono_mode(Engine *engine);
int32_t set_rate_reduction(Engine *engine, int32_t reduction);
int32_t get_rate_reduction(Engine *engine);
int32_t set_equalizer(Engine *engine, const int8_t *gains);
int32_t get_equalizer(Engine *engine, int8_t *gains);
/* The sample rates a stream may deliver: between any two of them a conversion stretches
 * a stream at most 768-fold. A block whose sample rate is below SAMPLE_RATE_LOWEST or
 * above SAMPLE_RATE_HIGHEST ends the stream: decode_block returns STATUS_BAD_STREAM with
 * no frames, and decode_step writes nothing of it. */
#define SAMPLE_RATE_LOWEST  1000u
#define SAMPLE_RATE_HIGHEST 768000u
int32_t decode_block(Engine *engine, void *buffer);
/* Leaves the running codec decode; decode_block then returns STATUS_DECODE_ERROR.
 * Only valid inside a codec's decode, on the thread running decode_block. */
#ifdef __cplusplus
[[noreturn]]
#else
_Noreturn
#endif
void raise_decode_error(Engine *engine);
void update_progress(Engine *engine);
int32_t decode_step(Engine *engine);

#ifdef __cplusplus
}
#endif

#endif
