// Byte positions and sizes of the input stream, which may pass 4 GiB: the channel keeps
// them whole and mirrors them into its 32-bit fields; codecs get them through their
// 64-bit operations when they have them.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/engine_core.h"

namespace sotto {

// A 64-bit byte count in a 32-bit field: as it is, or the largest value when it does
// not fit.
inline uint32_t saturated_32(uint64_t value) {
    constexpr uint64_t largest = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value < largest ? value : largest);
}

inline void set_input_position(InputChannel &input, uint64_t position) {
    input.position64 = position;
    input.position = saturated_32(position);
}

inline void set_input_size(InputChannel &input, uint64_t size) {
    input.size64 = size;
    input.size = saturated_32(size);
}

// The selected codec's progress fraction for an input position, or `fallback` when it
// cannot tell.
inline float codec_byte_fraction(Engine *engine, uint64_t position, float fallback) {
    if (!codec_selected(engine)) {
        return fallback;
    }
    const CodecModule &codec = *engine->codec->descriptor;
    if (codec.byte_to_fraction64 != nullptr) {
        return codec.byte_to_fraction64(engine->codec->instance, position);
    }
    if (codec.byte_to_fraction != nullptr) {
        return codec.byte_to_fraction(engine->codec->instance, saturated_32(position));
    }
    return fallback;
}

// Tells the selected codec that the input moves to `position`.
inline void codec_seek(Engine *engine, uint64_t position) {
    if (!codec_selected(engine)) {
        return;
    }
    const CodecModule &codec = *engine->codec->descriptor;
    if (codec.seek64 != nullptr) {
        codec.seek64(engine->codec->instance, position);
    } else if (codec.seek != nullptr) {
        codec.seek(engine->codec->instance, saturated_32(position));
    }
}

} // namespace sotto
