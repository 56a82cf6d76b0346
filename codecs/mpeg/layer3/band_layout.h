// Which scale factor bands a granule's spectrum is made of: long bands only, short
// bands only, or a mixed block's long bands below its short bands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer3/layer3_state.h"
#include "codecs/mpeg/tables/scale_factor_bands.h"

namespace sotto::mpeg {

inline constexpr int32_t kLongBands = 22;
inline constexpr int32_t kShortBands = 13;
inline constexpr int32_t kSpectrumLines = 576;

struct BandLayout {
    const SfbEntry *long_bands;  // the frame's row of kSfbLongTable
    const SfbEntry *short_bands; // the frame's row of kSfbShortTable
    int32_t long_count;          // long bands 0..long_count-1 come first
    int32_t first_short_band;    // then short bands first_short_band..12 (13: none)
};

// Where a mixed block switches from long to short bands at each sample rate: the
// first short band that starts at or above line 36 (the two long subbands), and the
// long bands that fill the lines below it. That is 8 long bands and short band 3 on
// for MPEG-1, 6 and 3 for MPEG-2 and MPEG-2.5 at 11 and 12 kHz, 4 and 2 at 8 kHz.
struct MixedSplit {
    int32_t long_count;
    int32_t first_short_band;
};

inline constexpr std::array<MixedSplit, 9> kMixedSplit = [] {
    std::array<MixedSplit, 9> split{};
    for (size_t row = 0; row < 9; ++row) {
        const auto &shorts = kSfbShortTable[row];
        int32_t band = 0;
        while (3 * shorts[size_t(3 * band)].start < 36) ++band;
        int32_t boundary = 3 * shorts[size_t(3 * band)].start;
        const auto &longs = kSfbLongTable[row];
        int32_t count = 0;
        while (longs[size_t(count)].start + longs[size_t(count)].width <= boundary) ++count;
        split[row] = {count, band};
    }
    return split;
}();

inline int32_t sfb_row(const FrameHeader &header) { return header.version * 3 + header.sampling_frequency; }

inline BandLayout band_layout(const FrameHeader &header, const GranuleInfo &granule) {
    int32_t row = sfb_row(header);
    BandLayout layout{kSfbLongTable[size_t(row)].data(), kSfbShortTable[size_t(row)].data(), kLongBands, kShortBands};
    if (granule.block_type == 2) {
        if (granule.mixed_block_flag != 0) {
            layout.long_count = kMixedSplit[size_t(row)].long_count;
            layout.first_short_band = kMixedSplit[size_t(row)].first_short_band;
        } else {
            layout.long_count = 0;
            layout.first_short_band = 0;
        }
    }
    return layout;
}

} // namespace sotto::mpeg
