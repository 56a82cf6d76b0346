/*
 * Offers a C entry point that registers the FLAC format in the caller's descriptor.
 */
#include "codecs/flac/flac_codec.h"

#include "sotto/builtin.h"

extern "C" int32_t flac_codec_register(CodecModule *descriptor) {
    return sotto::register_library_codec<sotto::flac_format>(descriptor);
}
