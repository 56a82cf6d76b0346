/*
 * Registers the Vorbis format description with the library codec framework.
 */
#include "codecs/vorbis/vorbis_codec.h"

#include "sotto/builtin.h"

extern "C" int32_t vorbis_codec_register(CodecModule *descriptor) {
    return sotto::register_library_codec<sotto::vorbis_format>(descriptor);
}
