/* Records exchanged between the engine, its hosts and its modules. */
#ifndef SOTTO_TYPES_H
#define SOTTO_TYPES_H

#include <stdint.h>

#include "sotto/properties.h"
#include "sotto/status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Engine Engine;
typedef struct EngineCore EngineCore;
typedef struct ModuleEntry ModuleEntry;
typedef struct FilterNode FilterNode;

/* Interface version carried in slot 0 of every module and filter descriptor. Only its
 * middle bytes (MODULE_VERSION_MASK) count; they name the descriptor's layout:
 *   MODULE_INTERFACE_BASE_VERSION  the base layouts: InputModule up to `command` (12
 *       slots), OutputModule (14), CodecModule up to `reserved` (16), InputFilter up to
 *       `command` (11), OutputFilter (13);
 *   MODULE_INTERFACE_VERSION       the layouts as this header declares them, with the
 *       optional slots after those.
 * The engine reads, copies and calls only the slots that a descriptor of its version
 * holds; the later slots of a base descriptor count as absent. Any slot added later
 * comes with a new version. */
#define MODULE_INTERFACE_BASE_VERSION 0x40300u
#define MODULE_INTERFACE_VERSION      0x40400u
#define MODULE_VERSION_MASK           0x00FFFF00u

/* StreamInfo change flags. */
#define INFO_METADATA_CHANGED 0x1u
#define INFO_FORMAT_CHANGED   0x2u
#define INFO_TYPE_CHANGED     0x4u

/* ModuleInfo query flags. */
#define QUERY_IDENTITY     0x1u
#define QUERY_DEVICE_COUNT 0x2u
#define QUERY_DEVICE       0x4u
#define QUERY_BLOCK_SIZE   0x8u
#define QUERY_CODEC_FLAGS  0x10u

/* Output control mask bits; the first three are also the PcmBlock change flags. */
#define CONTROL_BYTES_PER_SAMPLE 0x1u
#define CONTROL_CHANNELS         0x2u
#define CONTROL_FORMAT           0x4u
#define CONTROL_MIXER_LEVEL      0x8u
#define CONTROL_VOLUME           0x10u
#define CONTROL_BALANCE          0x20u
#define CONTROL_PORT             0x40u
#define CONTROL_MUTE             0x80u
#define CONTROL_UNMUTE           0x100u
#define CONTROL_FLUSH            0x200u
#define CONTROL_PAUSE            0x400u
#define CONTROL_RESUME           0x800u
#define CONTROL_STREAM_END       0x1000u

/* Capability bits. */
#define INPUT_SEEKABLE              0x1u
#define OUTPUT_HAS_DELAY            0x400000u
#define OUTPUT_DEFAULT_CAPABILITIES 0x7fbfffffu

/* CodecSettings mask bits. */
#define SETTINGS_MONO_MODE      0x1u
#define SETTINGS_RATE_REDUCTION 0x2u
#define SETTINGS_EQUALIZER      0x4u
#define EQUALIZER_BYTES         64

typedef struct ElapsedTime {
    uint32_t hours;
    uint32_t minutes;
    int32_t seconds;
    uint32_t hundredths;
} ElapsedTime;

/* The part of StreamInfo a codec works on (from `changes` to `properties`). */
typedef struct CodecStreamInfo {
    uint32_t changes;
    uint32_t duration_ms;
    uint32_t sample_rate;
    uint32_t bit_rate;
    uint32_t channels;
    const char *mime_type;
    PropertyList *properties;
} CodecStreamInfo;

typedef struct StreamInfo {
    float progress;
    CodecStreamInfo info;
    ElapsedTime elapsed;
} StreamInfo;

typedef struct PcmBlock {
    uint32_t flags;
    void *data;
    uint32_t frames;
    uint32_t bytes_per_sample;
    uint32_t channels;
    uint32_t sample_rate;
    uint32_t output_delay;
} PcmBlock;

typedef struct AudioFormat {
    uint32_t bytes_per_sample;
    uint32_t sample_rate;
    uint32_t channels;
} AudioFormat;

typedef struct OutputControl {
    uint32_t bytes_per_sample;
    uint32_t sample_rate;
    uint32_t channels;
    uint32_t mixer_level;
    uint32_t volume;
    uint32_t balance;
    uint32_t port;
} OutputControl;

typedef struct CodecSettings {
    int32_t mono_mode;
    int32_t rate_reduction;
    int8_t *equalizer; /* EQUALIZER_BYTES gains, or null */
} CodecSettings;

typedef struct ModuleInfo {
    int32_t index;
    uint32_t flags;
    char name[255];
    char text[257];
    uint32_t block_size;
} ModuleInfo;

typedef struct ModuleCounts {
    uint32_t input;
    uint32_t output;
    uint32_t codec;
} ModuleCounts;

#ifdef __cplusplus
}
#endif

#endif
