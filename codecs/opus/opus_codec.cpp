/*
 * Registers the Opus format description with the library codec framework.
 */
#include "codecs/opus/opus_codec.h"

#include "sotto/builtin.h"

extern "C" int32_t opus_codec_register(CodecModule *descriptor) {
    return sotto::register_library_codec<sotto::opus_format>(descriptor);
}
