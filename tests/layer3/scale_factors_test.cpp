// Scale factors of MPEG-1 (with scale factor selection) and of the lower sampling
// frequencies (including the right channel under intensity stereo and mixed blocks).
#include <gtest/gtest.h>

#include "codecs/mpeg/layer3/scale_factors.h"
#include "layer3_header.h"
#include "tests/support/bit_writer.h"

namespace sotto::mpeg {
namespace {

using test::BitWriter;

// Packs scale factors bit by bit, lets read_scale_factors decode them and checks the stored
// values, the bit count in part2_length and, in several tests, the stream position. A test first
// sets what side information would supply (scalefac_compress, block type, scfsi, intensity flag)
// in the fixture's state, then calls read, which loads the stream and returns the granule it
// filled. The state lives through a whole test, so a second read sees what the first one left.
FrameHeader header_of(int32_t version) { return test::layer3_header(version, 0, kModeJointStereo); }

class ScaleFactors : public ::testing::Test {
protected:
    // The returned reference points into state, so a later read of the same granule and channel
    // changes what an earlier result shows. Fields that steer the decoding must be set before the
    // call.
    GranuleInfo &read(int32_t version, int32_t granule, int32_t channel, const BitWriter &w) {
        w.load_into(stream);
        read_scale_factors(stream, header_of(version), state, granule, channel);
        return state.granules[size_t(granule)][size_t(channel)];
    }
    BitStream stream;
    Layer3State state;
};

TEST_F(ScaleFactors, Mpeg1LongBlocksUseSlen1ThenSlen2) {
    state.granules[0][0].scalefac_compress = 15; // slen 4 and 3
    BitWriter w;
    for (uint32_t b = 0; b < 11; ++b) w.put(b, 4);
    // The factors differ from band to band, so a shift by one band shows up: band 11 holds 11 % 8
    // = 3 and band 20 holds 20 % 8 = 4.
    for (uint32_t b = 11; b < 21; ++b) w.put(b % 8, 3);
    GranuleInfo &g = read(kMpeg1, 0, 0, w);
    EXPECT_EQ(g.part2_length, 11 * 4 + 10 * 3);
    EXPECT_EQ(g.scalefac_l[10], 10);
    EXPECT_EQ(g.scalefac_l[11], 3);
    EXPECT_EQ(g.scalefac_l[20], 4);
    // Band 21 has no factor in the stream and must read as 0; only 21 values were written.
    EXPECT_EQ(g.scalefac_l[21], 0);
    EXPECT_EQ(bit_position(stream), uint32_t(g.part2_length));
}

TEST_F(ScaleFactors, Mpeg1SecondGranuleReusesSelectedGroups) {
    GranuleInfo &first = state.granules[0][1];
    for (int b = 0; b < 22; ++b) first.scalefac_l[size_t(b)] = 9;
    state.granules[1][1].scalefac_compress = 10; // slen 2 and 3
    state.scfsi[1] = {1, 1, 1, 1};
    // With all four groups selected, nothing may be read. The one bits are there to be noticed: a
    // group read by mistake would hold 3 or 7 instead of the 9 copied from granule 0.
    GranuleInfo &all = read(kMpeg1, 1, 1, BitWriter().put(0xFFFF, 16));
    EXPECT_EQ(all.part2_length, 0);
    EXPECT_EQ(all.scalefac_l[0], 9);
    EXPECT_EQ(all.scalefac_l[20], 9);
    EXPECT_EQ(bit_position(stream), 0u);

    state.scfsi[1] = {0, 1, 0, 1}; // read bands 0..5 (2 bits) and 11..15 (3 bits)
    BitWriter w;
    w.repeat("01", 6).repeat("010", 5);
    // Refers to the same granule as the result above. The two groups that are read cost 12 + 15 =
    // 27 bits, while bands 6..10 and 16..20 still show 9.
    GranuleInfo &some = read(kMpeg1, 1, 1, w);
    EXPECT_EQ(some.part2_length, 6 * 2 + 5 * 3);
    EXPECT_EQ(some.scalefac_l[5], 1);
    EXPECT_EQ(some.scalefac_l[6], 9);
    EXPECT_EQ(some.scalefac_l[15], 2);
    EXPECT_EQ(some.scalefac_l[16], 9);
}

TEST_F(ScaleFactors, Mpeg1ShortAndMixedBlocks) {
    GranuleInfo &g = state.granules[0][0];
    g.scalefac_compress = 7; // slen 1 and 3
    g.block_type = 2;
    BitWriter shorts;
    // Six bands of three windows make 18 values for each width: 18 one-bit values for bands 0..5,
    // then 18 three-bit values (101 = 5) for bands 6..11.
    shorts.repeat("1", 18).repeat("101", 18);
    read(kMpeg1, 0, 0, shorts);
    EXPECT_EQ(g.part2_length, 18 * 1 + 18 * 3);
    EXPECT_EQ(g.scalefac_s[5][2], 1);
    EXPECT_EQ(g.scalefac_s[6][0], 5);
    EXPECT_EQ(g.scalefac_s[11][2], 5);
    EXPECT_EQ(g.scalefac_s[12][1], 0);

    g.mixed_block_flag = 1;
    BitWriter mixed;
    // Eight long bands come first, then short bands 3..5 (9 values), all one bit wide, then bands
    // 6..11 with three bits. The short values differ from those of the previous read, so leftovers
    // cannot pass for new ones.
    mixed.repeat("1", 8).repeat("0", 9).repeat("011", 18);
    read(kMpeg1, 0, 0, mixed);
    EXPECT_EQ(g.part2_length, 17 * 1 + 18 * 3);
    EXPECT_EQ(g.scalefac_l[7], 1);
    EXPECT_EQ(g.scalefac_s[3][0], 0);
    EXPECT_EQ(g.scalefac_s[6][0], 3);
    EXPECT_EQ(bit_position(stream), uint32_t(g.part2_length));
}

TEST_F(ScaleFactors, LsfCompressionAbove500SetsPreflagButNotForTheIntensityChannel) {
    // 505: slen (1, 2, 0, 0), partition table 2: long counts 11 and 10.
    state.granules[0][0].scalefac_compress = 505;
    BitWriter w;
    w.repeat("1", 11).repeat("10", 10);
    GranuleInfo &plain = read(kMpeg2, 0, 0, w);
    EXPECT_EQ(plain.preflag, 1);
    EXPECT_EQ(plain.part2_length, 11 + 20);
    EXPECT_EQ(plain.scalefac_l[10], 1);
    EXPECT_EQ(plain.scalefac_l[11], 2);
    // The width is kept for each band because intensity stereo needs it to recognise the largest
    // value, which marks a band as not intensity coded.
    EXPECT_EQ(plain.slen_l[11], 2);

    // The right channel under intensity stereo uses entry 505 >> 1 = 252 of the
    // intensity half: d = 8, slen (2, 2, 0, 0), partition table 2: counts 8, 8, 5.
    state.intensity_stereo = 1;
    state.granules[0][1].scalefac_compress = 505;
    BitWriter iw;
    iw.repeat("11", 8).repeat("01", 8);
    GranuleInfo &right = read(kMpeg2, 0, 1, iw);
    EXPECT_EQ(right.preflag, 0);
    EXPECT_EQ(right.part2_length, 32);
    EXPECT_EQ(right.scalefac_l[7], 3);
    EXPECT_EQ(right.scalefac_l[8], 1);
    EXPECT_EQ(right.scalefac_l[16], 0);
    EXPECT_EQ(right.slen_l[16], 0);
}

TEST_F(ScaleFactors, LsfShortBlocksFillThreeWindowsPerBand) {
    // 0: slen (0, 0, 0, 0)... use 9 * 16 + 3 * 4 + 2 = 158: slen (1, 4, 3, 2), table 0,
    // short counts 9 each: three bands per partition.
    GranuleInfo &g = state.granules[0][0];
    g.scalefac_compress = 158;
    g.block_type = 2;
    BitWriter w;
    // Four partitions of 9 values with a different pattern each (1, 9, 6, 1), so bands 2, 3, 8 and
    // 11 show where one partition ends and another begins.
    w.repeat("1", 9).repeat("1001", 9).repeat("110", 9).repeat("01", 9);
    read(kMpeg2, 0, 0, w);
    EXPECT_EQ(g.part2_length, 9 * (1 + 4 + 3 + 2));
    EXPECT_EQ(g.scalefac_s[2][2], 1);
    EXPECT_EQ(g.scalefac_s[3][0], 9);
    EXPECT_EQ(g.scalefac_s[8][1], 6);
    EXPECT_EQ(g.scalefac_s[11][2], 1);
    EXPECT_EQ(g.slen_s[11], 2);
    EXPECT_EQ(g.scalefac_s[12][0], 0);
}

TEST_F(ScaleFactors, LsfMixedBlocksReadSixLongBandsThenShortBandsFromBand3) {
    // Same entry 158, mixed row of table 0: 6 long values, then 9, 9, 9 short values.
    GranuleInfo &g = state.granules[0][0];
    g.scalefac_compress = 158;
    g.block_type = 2;
    g.mixed_block_flag = 1;
    BitWriter w;
    w.repeat("1", 6).repeat("1001", 9).repeat("110", 9).repeat("01", 9);
    read(kMpeg2, 0, 0, w);
    EXPECT_EQ(g.part2_length, 6 * 1 + 9 * (4 + 3 + 2));
    EXPECT_EQ(g.scalefac_l[5], 1);
    // Long band 6 stays 0: the long part has six bands here, not the eight of MPEG-1.
    EXPECT_EQ(g.scalefac_l[6], 0);
    EXPECT_EQ(g.scalefac_s[3][0], 9);
    EXPECT_EQ(g.scalefac_s[5][2], 9);
    EXPECT_EQ(g.scalefac_s[6][0], 6);
    EXPECT_EQ(g.scalefac_s[11][2], 1);
    EXPECT_EQ(bit_position(stream), uint32_t(g.part2_length));
}

} // namespace
} // namespace sotto::mpeg
