// The play controls a stream starts with, read from the engine properties.
#pragma once

#include <cstdint>
#include <optional>

#include "sotto/engine.h"
#include "sotto/play_controls.h"

namespace sotto {

struct PlaySettings {
    double gain_db = 0;
    int32_t replaygain = PLAY_REPLAYGAIN_NONE;
    uint64_t start_ns = 0;
    std::optional<uint64_t> length_ns; // none: to the end of the stream
    int32_t passes = 1;                // or PLAY_LOOP_FOREVER
    uint32_t fade_ms = 0;

    // False when the stream plays exactly as the codec decodes it.
    bool active() const;
};

// The settings in the engine properties; none when one of them breaks its rules.
std::optional<PlaySettings> read_play_settings(PropertyList *engine_properties);

} // namespace sotto
