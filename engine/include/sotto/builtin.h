/* Registration functions of the built-in modules: each fills a descriptor that the
 * host then passes to the matching register_*_module. */
#ifndef SOTTO_BUILTIN_H
#define SOTTO_BUILTIN_H

#include "sotto/modules.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t mpeg_codec_register(CodecModule *descriptor);
int32_t wave_codec_register(CodecModule *descriptor);
int32_t file_input_register(InputModule *descriptor);
int32_t file_output_register(OutputModule *descriptor);
int32_t wave_output_register(OutputModule *descriptor);

#ifdef __cplusplus
}
#endif

#endif
