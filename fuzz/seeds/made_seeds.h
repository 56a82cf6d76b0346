// Hand-made seed inputs for each fuzz target, with the target's option bytes in front.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/seeds/made_inputs.h"

namespace sotto::seeds {

struct NamedSeed {
    std::string name;
    Bytes bytes;
};

inline constexpr std::array<const char *, 11> kSeededTargets{
    "mpeg_engine",  "wave_engine", "id3v1_reader",  "stream_scan", "property_snapshot", "content_recogniser",
    "id3v2_reader", "flac_engine", "vorbis_engine", "opus_engine", "aiff_sun_engine"};

// Seeds for the target of that name (see fuzz/targets/targets.h); none for an unknown one.
std::vector<NamedSeed> made_seeds(std::string_view target);

} // namespace sotto::seeds
