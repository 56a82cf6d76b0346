// The Ogg Opus codec over libopusfile (which applies the pre-skip, the output gain and
// the end trimming, and follows chained streams). Opus always decodes at 48 kHz.
#pragma once

#include "codecs/library_codec/library_codec.h"

namespace sotto {

std::unique_ptr<DecoderFactory> load_opus_library(const char *file_name);

inline constexpr const char *opus_extensions[] = {"opus"};

inline constexpr CodecFormat opus_format{
    "Opus Audio Codec", "Version 1.0",      "any ogg opus stream", "Ogg Opus", "audio/ogg; codecs=opus",
    opus_extensions,    "libopusfile.so.0", load_opus_library,     true};

} // namespace sotto
