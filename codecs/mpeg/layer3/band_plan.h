// The requantisation side of the spectrum decoder: for each scale factor band (each
// window of a short band) in decoding order, where its values go and the one float
// scale they are multiplied by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/layer3/layer3_state.h"

namespace sotto::mpeg {

struct BandStep {
    int16_t position; // line of the band's first value
    int16_t step;     // 1 for long bands, 3 for the interleaved windows of short bands
    int16_t pairs;    // value pairs in the band
    float scale;
};

// All bands cover lines 0..575 exactly once, whatever the block type.
struct BandPlan {
    std::array<BandStep, 40> bands;
    int32_t count;
};

float long_band_scale(const GranuleInfo &granule, int32_t band, bool ms_stereo);
float short_band_scale(const GranuleInfo &granule, int32_t band, int32_t window, bool ms_stereo);
// The bands in decoding order until they hold `lines` lines (the first ones of a
// granule's values; a granule's values rarely reach the top of the spectrum).
void build_band_plan(const FrameHeader &header, const GranuleInfo &granule, bool ms_stereo, BandPlan &plan,
                     int32_t lines = kSpectrumLines);

} // namespace sotto::mpeg
