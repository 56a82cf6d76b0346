/*
 * Describes the codec to the engine and answers its probe. Registration fills the caller's
 * descriptor from aac_format, then puts in the probe that compares MIME types.
 */
#include "codecs/ffmpeg/ffmpeg_codec.h"

#include <string_view>

#include "codecs/ffmpeg/ffmpeg_library.h"
#include "sotto/builtin.h"

namespace sotto {

constexpr CodecFormat aac_format{"AAC Audio Codec",
                                 "Version 1.0",
                                 "any aac or alac stream",
                                 "AAC in ADTS or MP4, ALAC in MP4",
                                 aac_mp4_type,
                                 {},
                                 avformat_file,
                                 load_ffmpeg_libraries};

int32_t aac_codec_probe(const char *mime_type, const char *) {
    // A string_view must not be built from null, so this comes first.
    if (mime_type == nullptr) return STATUS_FAILED;
    const std::string_view type(mime_type);
    // The match is exact: "Audio/AAC" or a type with parameters is refused.
    return type == aac_adts_type || type == aac_mp4_type ? STATUS_OK : STATUS_FAILED;
}

} // namespace sotto

extern "C" int32_t aac_codec_register(CodecModule *descriptor) {
    if (descriptor == nullptr) return STATUS_BAD_PARAMETER;
    *descriptor = sotto::library_codec_descriptor<sotto::aac_format>();
    // Must follow the assignment above, which overwrites the whole descriptor.
    descriptor->probe = sotto::aac_codec_probe;
    return STATUS_OK;
}
