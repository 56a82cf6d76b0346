// Walks the chunks of a RIFF/WAVE stream from its start up to the "data" chunk.
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/wave/wave_format.h"
#include "sotto/engine.h"

namespace sotto {

struct WaveLayout {
    std::optional<WaveFormat> format; // from the last "fmt " chunk before the data
    uint32_t data_size = 0;           // the "data" chunk's size field
    uint32_t data_offset = 0;         // stream position of the first sample byte
};

// Reads through the engine's input services. STATUS_OK with the input at the first
// sample byte; STATUS_BAD_STREAM when the stream is not RIFF/WAVE or a chunk body
// starts at byte 8192 or later; a failing read's status otherwise.
int32_t walk_riff_chunks(Engine *engine, WaveLayout &layout);

} // namespace sotto
