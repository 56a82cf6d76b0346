// Layer II frame headers for the tests.
#pragma once

#include "modules/format_rules/mpeg_frame_header.h"

namespace sotto::mpeg::test {

// Sample-rate codes of MPEG-1 (MPEG-2 halves the rates).
inline constexpr int32_t k44100 = 0;
inline constexpr int32_t k48000 = 1;
inline constexpr int32_t k32000 = 2;

inline FrameHeader layer2_header(int32_t version, int32_t sampling_frequency, int32_t bitrate_index, int32_t mode,
                                 int32_t mode_extension = 0) {
    FrameHeader h{};
    h.version = version;
    h.layer_code = kLayer2Code;
    h.protection_bit = 1;
    h.bitrate_index = bitrate_index;
    h.sampling_frequency = sampling_frequency;
    h.mode = mode;
    h.mode_extension = mode_extension;
    return h;
}

} // namespace sotto::mpeg::test
