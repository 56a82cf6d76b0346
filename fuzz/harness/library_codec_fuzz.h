// One fuzz run of a codec over a decoding library (FLAC, Vorbis, Opus). Option byte:
// bit 0 a seekable input, bit 1 play the stream a second time on the same codec
// instance, bits 2-3 mono mode, bit 4 seek by time after a few blocks to the fraction
// the next byte gives (value / 255); the rest is the stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/harness/fuzz_engine.h"

namespace sotto::fuzz {

// `mime_type`, when given, is the type the input offers for the stream.
int fuzz_library_codec(CodecRegistration codec, const char *stream_name, const uint8_t *data, size_t size,
                       const char *mime_type = nullptr);

// Bytes of options in front of the stream in `data`.
size_t library_codec_option_bytes(const uint8_t *data, size_t size);

} // namespace sotto::fuzz
