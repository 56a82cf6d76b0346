// The FLAC codec (native FLAC and FLAC in Ogg) over libFLAC.
#pragma once

#include "codecs/library_codec/library_codec.h"

namespace sotto {

// Declared without libFLAC's own headers, so code that needs just the format entry does not depend
// on them.
std::unique_ptr<DecoderFactory> load_flac_library(const char *file_name);

inline constexpr const char *flac_extensions[] = {"flac"};

// Values are matched to CodecFormat by position, so their order matters. The loader is held as a
// function pointer, and naming it here opens nothing.
inline constexpr CodecFormat flac_format{"FLAC Audio Codec",
                                         "Version 1.0",
                                         "any flac stream",
                                         "Free Lossless Audio Codec",
                                         "audio/flac",
                                         flac_extensions,
                                         "libFLAC.so.12",
                                         load_flac_library,
                                         true};

} // namespace sotto
