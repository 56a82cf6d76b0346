// Walks the chunks of a RIFF/WAVE stream (or its RF64 and RIFX forms) from its start up
// to the "data" chunk.
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/wave/byte_order.h"
#include "codecs/wave/wave_format.h"
#include "sotto/engine.h"

namespace sotto {

struct WaveLayout {
    ByteOrder order = ByteOrder::little; // big for RIFX
    std::optional<WaveFormat> format;    // from the last "fmt " chunk before the data
    // Bytes of sample data; none when the stream leaves it open (a size field of 0 or
    // 0xFFFFFFFF without an RF64 size): the samples then run to the end of the input.
    std::optional<uint64_t> data_size;
    uint64_t data_offset = 0; // stream position of the first sample byte
};

// Reads through the engine's input services, skipping chunks by seeking where the
// input can seek and by reading otherwise. STATUS_OK with the input at the first
// sample byte; STATUS_BAD_STREAM when the stream is not RIFF/WAVE; a failing read's
// status otherwise (STATUS_END_OF_INPUT when no "data" chunk comes).
int32_t walk_riff_chunks(Engine *engine, WaveLayout &layout);

} // namespace sotto
