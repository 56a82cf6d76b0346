#include "codecs/mpeg/layer3/side_info.h"

#include "codecs/mpeg/layer3/band_layout.h"
#include "sotto/channels.h"

namespace sotto::mpeg {

namespace {

inline constexpr int32_t kMaxBigValues = 288;

int32_t read(BitStream &stream, uint32_t bits) { return int32_t(get_bits(stream, bits)); }

int32_t channel_count(const FrameHeader &header) { return header.mode == kModeSingleChannel ? 1 : 2; }

// Region boundaries of a granule without window switching, from the long band starts.
void set_long_regions(const FrameHeader &header, GranuleInfo &g) {
    const auto &bands = kSfbLongTable[size_t(sfb_row(header))];
    g.region1_start = bands[size_t(g.region0_count + 1)].start;
    int32_t band2 = g.region0_count + g.region1_count + 2;
    g.region2_start = band2 < kLongBands ? bands[size_t(band2)].start : kSpectrumLines;
}

// Region boundaries of a window-switching granule: region 1 starts after the third
// short band (short blocks) or the eighth long band (start and stop blocks) of the
// frame's rate, and there is no region 2. That is line 36 for MPEG-1, 36 or 54 for
// MPEG-2 and for MPEG-2.5 at 11.025 and 12 kHz, and 72 or 108 at 8 kHz, whose bands
// are twice as wide.
void set_switched_regions(const FrameHeader &header, GranuleInfo &g) {
    const int32_t row = sfb_row(header);
    if (header.version == kMpeg1 || g.block_type == 2)
        g.region1_start = 3 * kSfbShortTable[size_t(row)][3 * 3].start;
    else
        g.region1_start = kSfbLongTable[size_t(row)][8].start;
    g.region2_start = kSpectrumLines;
}

// The fields shared by both layouts from window_switching_flag to the region counts;
// `scalefac_bits` is 4 (MPEG-1) or 9 (lower sampling frequencies).
void read_granule(BitStream &stream, const FrameHeader &header, Layer3State &state, GranuleInfo &g,
                  uint32_t scalefac_bits) {
    g.part2_3_length = read(stream, 12);
    state.total_part2_3_bits += g.part2_3_length;
    g.big_values = read(stream, 9);
    if (g.big_values > kMaxBigValues) raise_decode_error(state.engine);
    g.global_gain = read(stream, 8);
    g.scalefac_compress = read(stream, scalefac_bits);
    g.window_switching_flag = read(stream, 1);
    if (g.window_switching_flag != 0) {
        g.block_type = read(stream, 2);
        g.mixed_block_flag = read(stream, 1);
        if (g.block_type == 0) raise_decode_error(state.engine);
        g.table_select = {read(stream, 5), read(stream, 5), 0};
        g.subblock_gain = {read(stream, 3), read(stream, 3), read(stream, 3)};
        g.region0_count = 0;
        g.region1_count = 0;
        set_switched_regions(header, g);
    } else {
        g.block_type = 0;
        g.mixed_block_flag = 0;
        g.table_select = {read(stream, 5), read(stream, 5), read(stream, 5)};
        g.subblock_gain = {0, 0, 0};
        g.region0_count = read(stream, 4);
        g.region1_count = read(stream, 3);
        set_long_regions(header, g);
    }
}

void read_mpeg1(BitStream &stream, const FrameHeader &header, Layer3State &state) {
    const int32_t channels = channel_count(header);
    state.main_data_begin = read(stream, 9);
    state.private_bits = read(stream, channels == 1 ? 5 : 3);
    for (int32_t ch = 0; ch < channels; ++ch)
        for (auto &bit : state.scfsi[size_t(ch)]) bit = read(stream, 1);
    for (int32_t gr = 0; gr < 2; ++gr) {
        for (int32_t ch = 0; ch < channels; ++ch) {
            GranuleInfo &g = state.granules[size_t(gr)][size_t(ch)];
            read_granule(stream, header, state, g, 4);
            g.preflag = read(stream, 1);
            g.scalefac_scale = read(stream, 1);
            g.count1table_select = read(stream, 1);
        }
    }
}

void read_lsf(BitStream &stream, const FrameHeader &header, Layer3State &state) {
    const int32_t channels = channel_count(header);
    state.main_data_begin = read(stream, 8);
    state.private_bits = read(stream, channels == 1 ? 1 : 2);
    for (int32_t ch = 0; ch < channels; ++ch) {
        GranuleInfo &g = state.granules[0][size_t(ch)];
        read_granule(stream, header, state, g, 9);
        g.scalefac_scale = read(stream, 1);
        g.count1table_select = read(stream, 1);
    }
}

} // namespace

void read_side_info(BitStream &stream, const FrameHeader &header, Layer3State &state) {
    state.total_part2_3_bits = 0;
    if (header.version == kMpeg1)
        read_mpeg1(stream, header, state);
    else
        read_lsf(stream, header, state);
}

} // namespace sotto::mpeg
