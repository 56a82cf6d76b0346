// The Ogg Vorbis codec over libvorbisfile.
#pragma once

#include "codecs/library_codec/library_codec.h"

namespace sotto {

// Declared without naming any libvorbisfile type; the definition sits beside the decoder.
std::unique_ptr<DecoderFactory> load_vorbis_library(const char *file_name);

inline constexpr const char *vorbis_extensions[] = {"ogg", "oga"};

// The initializers are positional, so their order must follow the members of CodecFormat.
inline constexpr CodecFormat vorbis_format{
    "Vorbis Audio Codec", "Version 1.0",        "any ogg vorbis stream", "Ogg Vorbis", "audio/ogg; codecs=vorbis",
    vorbis_extensions,    "libvorbisfile.so.3", load_vorbis_library,     true};

} // namespace sotto
