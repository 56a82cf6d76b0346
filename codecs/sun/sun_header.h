// The header of a Sun/NeXT audio file: ".snd", the offset of the samples, their size
// in bytes (0xFFFFFFFF when unknown: they run to the end), the encoding, the sample
// rate and the channel count, each a 32-bit big-endian number; an annotation fills
// the room up to the samples. Files that begin "dns." hold the same in little-endian
// byte order, their samples too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/wave/sample_data_reader.h"
#include "sotto/engine.h"

namespace sotto::sun {

inline constexpr uint32_t header_bytes = 24;

// The layout the header's bytes declare; none when they are not a Sun header or
// declare an encoding that cannot be played. The channel count and rate are checked
// by the codec.
std::optional<SampleLayout> parse_sun_header(std::span<const uint8_t, header_bytes> header);

// Reads the header through the engine's input: STATUS_OK with the layout,
// STATUS_BAD_STREAM for a header that cannot be played, or the failing read's status.
int32_t read_sun_layout(Engine *engine, SampleLayout &layout);

} // namespace sotto::sun
