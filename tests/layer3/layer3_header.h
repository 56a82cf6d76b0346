// Layer III frame headers for the tests: the fields the layer's parts read.
#pragma once

#include "modules/format_rules/mpeg_frame_header.h"

namespace sotto::mpeg::test {

inline FrameHeader layer3_header(int32_t version, int32_t sampling_frequency, int32_t mode) {
    FrameHeader h{};
    h.version = version;
    h.layer_code = kLayer3Code;
    h.sampling_frequency = sampling_frequency;
    h.mode = mode;
    return h;
}

} // namespace sotto::mpeg::test
