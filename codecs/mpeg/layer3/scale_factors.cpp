/*
 * Reads one channel's scale factors from the bit stream into its granule record, adding up the
 * bits they take in part2_length. MPEG-1 uses two bit widths over fixed band ranges and lets
 * granule 1 copy from granule 0. The lower sampling frequencies use four partitions whose sizes
 * and widths come from tables, and also record each band's width, which intensity stereo needs
 * later. Both paths share one packed reader.
 */
#include "codecs/mpeg/layer3/scale_factors.h"

#include <algorithm>

#include "codecs/mpeg/bits/bit_window.h"

#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/tables/layer3_scale_factor_tables.h"

namespace sotto::mpeg {

namespace {

// Reads `count` values of `slen` bits (0..5; zero bits give 0) and hands each to
// `store` in order, taking as many of them as fit in 32 bits with each read.
template <typename Store>
[[gnu::always_inline]] inline void read_values(BitWindow &bits, uint32_t slen, int32_t count, Store &&store) {
    // Handled apart because the division below needs a non-zero width; the values are still stored
    // as 0, replacing those of an earlier frame.
    if (slen == 0) {
        for (int32_t i = 0; i < count; ++i) store(i, 0);
        return;
    }
    const int32_t per_read = int32_t(32 / slen);
    const uint32_t mask = (1u << slen) - 1u;
    // The first value sits in the highest bits, so k counts down while i goes up. For 18 values of
    // 4 bits, per_read is 8 and the reads take 8, 8 and 2 values.
    for (int32_t i = 0; i < count;) {
        const int32_t n = std::min(per_read, count - i);
        const uint32_t packed = bits.get(uint32_t(n) * slen);
        for (int32_t k = n - 1; k >= 0; --k, ++i) store(i, int32_t((packed >> (uint32_t(k) * slen)) & mask));
    }
}

void read_long_range(BitWindow &bits, GranuleInfo &g, int32_t first, int32_t last, uint32_t slen) {
    read_values(bits, slen, last - first + 1,
                [&](int32_t i, int32_t value) { g.scalefac_l[size_t(first + i)] = value; });
    g.part2_length += (last - first + 1) * int32_t(slen);
}

void read_short_range(BitWindow &bits, GranuleInfo &g, int32_t first, int32_t last, uint32_t slen) {
    // Three windows follow each other within a band: with first 6, i = 7 lands in band 8, window
    // 1.
    read_values(bits, slen, (last - first + 1) * 3,
                [&](int32_t i, int32_t value) { g.scalefac_s[size_t(first + i / 3)][size_t(i % 3)] = value; });
    g.part2_length += (last - first + 1) * 3 * int32_t(slen);
}

void read_mpeg1(BitWindow &bits, Layer3State &state, int32_t granule, int32_t channel) {
    GranuleInfo &g = state.granules[size_t(granule)][size_t(channel)];
    const SlenPair slen = kSlenTable[size_t(g.scalefac_compress)];
    g.part2_length = 0;
    if (g.block_type == 2) {
        // A mixed block has long bands 0 to 7 in place of short bands 0 to 2, so slen1 covers 8 +
        // 9 = 17 values instead of 18.
        if (g.mixed_block_flag != 0) {
            read_long_range(bits, g, 0, 7, slen.slen1);
            read_short_range(bits, g, 3, 5, slen.slen1);
        } else {
            read_short_range(bits, g, 0, 5, slen.slen1);
        }
        read_short_range(bits, g, 6, 11, slen.slen2);
        g.scalefac_s[12] = {0, 0, 0};
        return;
    }
    // Granule 1 may reuse granule 0's values group by group.
    struct Group {
        int32_t first, last;
        bool second_length;
    };
    static constexpr Group kGroups[4] = {{0, 5, false}, {6, 10, false}, {11, 15, true}, {16, 20, true}};
    const GranuleInfo &previous = state.granules[0][size_t(channel)];
    for (size_t i = 0; i < 4; ++i) {
        const Group &group = kGroups[i];
        // Copied groups take no bits from the stream, so part2_length does not grow for them.
        if (granule == 1 && state.scfsi[size_t(channel)][i] != 0) {
            for (int32_t b = group.first; b <= group.last; ++b)
                g.scalefac_l[size_t(b)] = previous.scalefac_l[size_t(b)];
        } else {
            read_long_range(bits, g, group.first, group.last, group.second_length ? slen.slen2 : slen.slen1);
        }
    }
    g.scalefac_l[21] = 0;
}

// The lower sampling frequencies: four partitions of values, each with its own bit
// width. Values are taken in this order: the long bands of a mixed block, then the
// short bands window by window (from the first short band of the layout), or the long
// bands of a long block.
void read_lsf(BitWindow &bits, const FrameHeader &header, Layer3State &state, int32_t channel) {
    // These frames have a single granule, so the record is that of granule 0.
    GranuleInfo &g = state.granules[0][size_t(channel)];
    const bool intensity = channel == 1 && state.intensity_stereo != 0;
    // For an intensity-coded right channel the low bit of scalefac_compress is not part of the
    // index; stereo processing uses it to choose the factor table.
    const LsfSlenEntry &entry = intensity ? kLsfSlenTable[size_t(kLsfIntensityEntries + (g.scalefac_compress >> 1))]
                                          : kLsfSlenTable[size_t(g.scalefac_compress)];
    SfbBlockKind kind = SfbBlockKind::kLong;
    if (g.block_type == 2) kind = g.mixed_block_flag != 0 ? SfbBlockKind::kMixed : SfbBlockKind::kShort;
    const auto &counts = kNrOfSfbTable[intensity ? 1 : 0][size_t(kind)][entry.partition_table];
    const BandLayout layout = band_layout(header, g);

    g.preflag = entry.preflag;
    g.part2_length = 0;
    // Partitions need not reach every band, so the rest must read as 0. A width of 0 also makes
    // the largest value (1 << 0) - 1 = 0, which marks a band left at 0 as not intensity coded.
    g.scalefac_l = {};
    g.scalefac_s = {};
    g.slen_l = {};
    g.slen_s = {};

    const int32_t long_values = kind == SfbBlockKind::kLong    ? kLongBands - 1
                                : kind == SfbBlockKind::kMixed ? kLsfMixedLongScaleFactors
                                                               : 0;
    const int32_t first_short = kind == SfbBlockKind::kShort ? 0 : layout.first_short_band;
    // Runs on across the partitions, so one partition may cross from the long bands into the short
    // ones.
    int32_t index = 0;
    for (size_t p = 0; p < 4; ++p) {
        const uint32_t slen = entry.slen[p];
        read_values(bits, slen, counts[p], [&](int32_t, int32_t value) {
            const int32_t at = index++;
            if (at < long_values) {
                g.scalefac_l[size_t(at)] = value;
                g.slen_l[size_t(at)] = uint8_t(slen);
                return;
            }
            // With first_short 3, short_index 4 goes to band 4, window 1.
            const int32_t short_index = at - long_values;
            const size_t band = size_t(first_short + short_index / 3);
            if (band >= kShortBands - 1) return; // no scale factor beyond band 11
            g.scalefac_s[band][size_t(short_index % 3)] = value;
            g.slen_s[band] = uint8_t(slen);
        });
        // Counts the whole partition, including values dropped above, since their bits were read
        // as well.
        g.part2_length += counts[p] * int32_t(slen);
    }
}

} // namespace

void read_scale_factors(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule,
                        int32_t channel) {
    BitWindow bits(stream);
    if (header.version == kMpeg1)
        read_mpeg1(bits, state, granule, channel);
    else
        read_lsf(bits, header, state, channel);
}

} // namespace sotto::mpeg
