// The AAC and ALAC codec over FFmpeg's libavformat and libavcodec: AAC (LC, HE-AAC v1
// and v2) in ADTS streams and in MP4 files, ALAC in MP4 files. It takes only the types
// the content recogniser gives these streams, never a stream by its name alone.
#pragma once

#include "codecs/library_codec/library_codec.h"

namespace sotto {

std::unique_ptr<DecoderFactory> load_ffmpeg_libraries(const char *file_name);

inline constexpr const char *aac_adts_type = "audio/aac";
inline constexpr const char *aac_mp4_type = "audio/mp4";

// Names libavformat of the major version the build's headers are of.
extern const CodecFormat aac_format;

// Accepts exactly the two types, whatever the name.
int32_t aac_codec_probe(const char *mime_type, const char *stream_name);

} // namespace sotto
