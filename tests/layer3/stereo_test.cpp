// Mid/side and intensity stereo of one granule.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "codecs/mpeg/layer3/band_plan.h"
#include "codecs/mpeg/layer3/stereo.h"
#include "codecs/mpeg/tables/intensity_stereo_tables.h"
#include "layer3_header.h"

namespace sotto::mpeg {
namespace {

FrameHeader header_of(int32_t version, int32_t sampling_frequency) {
    return test::layer3_header(version, sampling_frequency, kModeJointStereo);
}

class Stereo : public ::testing::Test {
protected:
    void fill(int32_t channel, int32_t first, int32_t last, float value) {
        for (int32_t i = first; i <= last; ++i) state.channels[size_t(channel)].xr[size_t(i)] = value;
    }
    float left(int i) const { return state.channels[0].xr[size_t(i)]; }
    float right(int i) const { return state.channels[1].xr[size_t(i)]; }
    GranuleInfo &right_granule() { return state.granules[0][1]; }

    Layer3State state;
};

TEST_F(Stereo, MidSideGivesSumAndDifference) {
    fill(0, 0, 575, 3.0f);
    fill(1, 0, 575, 1.0f);
    state.ms_stereo = 1;
    joint_stereo_process(header_of(kMpeg1, 0), state, 0);
    EXPECT_EQ(left(0), 4.0f);
    EXPECT_EQ(right(575), 2.0f);
}

TEST_F(Stereo, MidSideWithSilentSideGivesMidOverSqrt2OnBothChannels) {
    GranuleInfo g{};
    g.global_gain = 210;
    const float plain = long_band_scale(g, 0, false);
    fill(0, 0, 17, long_band_scale(g, 0, true));
    state.ms_stereo = 1;
    ms_stereo_process(state);
    EXPECT_FLOAT_EQ(left(5), plain / std::numbers::sqrt2_v<float>);
    EXPECT_FLOAT_EQ(right(5), plain / std::numbers::sqrt2_v<float>);
}

TEST_F(Stereo, ZeroSubbandsAfterMidSideAreTheSmallerCount) {
    state.channels[0].zero_subbands = 20;
    state.channels[1].zero_subbands = 7;
    state.ms_stereo = 1;
    joint_stereo_process(header_of(kMpeg1, 0), state, 0);
    EXPECT_EQ(state.channels[0].zero_subbands, 7);
    EXPECT_EQ(state.channels[1].zero_subbands, 7);
}

TEST_F(Stereo, NoJointStereoLeavesBothChannels) {
    fill(0, 0, 575, 3.0f);
    fill(1, 0, 575, 1.0f);
    joint_stereo_process(header_of(kMpeg1, 0), state, 0);
    EXPECT_EQ(left(100), 3.0f);
    EXPECT_EQ(right(100), 1.0f);
}

// MPEG-1 at 44.1 kHz, long blocks: the right channel ends in band 9 (lines 44..51), so
// bands 10 and up are intensity coded with the right channel's scale factors.
TEST_F(Stereo, Mpeg1IntensityLongBlocksSplitTheLeftChannelByPosition) {
    state.intensity_stereo = 1;
    fill(0, 0, 575, 2.0f);
    fill(1, 0, 47, 1.0f);
    right_granule().scalefac_l[10] = 0; // all right
    right_granule().scalefac_l[11] = 6; // all left
    right_granule().scalefac_l[12] = 3; // tan(pi/4) = 1: half each
    right_granule().scalefac_l[13] = 7; // not intensity coded
    right_granule().scalefac_l[20] = 2; // band 21 uses band 20's position
    state.channels[0].zero_subbands = 0;
    state.channels[1].zero_subbands = 29;
    joint_stereo_process(header_of(kMpeg1, 0), state, 0);

    EXPECT_EQ(left(47), 2.0f);
    EXPECT_EQ(right(47), 1.0f);
    EXPECT_EQ(right(50), 0.0f); // band 9 is below the intensity bands: kept as is
    EXPECT_FLOAT_EQ(left(52), 0.0f);
    EXPECT_FLOAT_EQ(right(52), 2.0f);
    EXPECT_FLOAT_EQ(left(62), 2.0f);
    EXPECT_FLOAT_EQ(right(62), 0.0f);
    EXPECT_FLOAT_EQ(left(74), 1.0f);
    EXPECT_FLOAT_EQ(right(74), 1.0f);
    EXPECT_EQ(left(90), 2.0f);
    EXPECT_EQ(right(90), 0.0f);
    const float ratio = std::tan(2.0f * std::numbers::pi_v<float> / 12.0f);
    EXPECT_FLOAT_EQ(left(500), 2.0f * ratio / (1.0f + ratio));
    EXPECT_FLOAT_EQ(right(500), 2.0f / (1.0f + ratio));
    EXPECT_EQ(state.channels[1].zero_subbands, 0);
}

TEST_F(Stereo, IntensityTogetherWithMidSideUndoesTheMidSideGainOnIntensityBands) {
    state.intensity_stereo = 1;
    state.ms_stereo = 1;
    fill(0, 0, 575, 2.0f);
    fill(1, 0, 3, 1.0f);               // band 0 only
    right_granule().scalefac_l[1] = 3; // intensity, half each
    right_granule().scalefac_l[2] = 7; // not intensity: mid/side
    joint_stereo_process(header_of(kMpeg1, 0), state, 0);
    EXPECT_EQ(left(0), 3.0f);
    EXPECT_EQ(right(0), 1.0f);
    EXPECT_FLOAT_EQ(left(4), std::numbers::sqrt2_v<float>);
    EXPECT_FLOAT_EQ(right(4), std::numbers::sqrt2_v<float>);
    EXPECT_EQ(left(8), 2.0f);
    EXPECT_EQ(right(8), 2.0f);
}

// Short blocks decide window by window: line 3k + w of a band belongs to window w.
// 44.1 kHz short band 4 starts at 16 (lines 48..65); window 1 has a value there,
// windows 0 and 2 none. Position 0 puts an intensity band wholly on the right.
TEST_F(Stereo, ShortBlockIntensityWithPositionZeroMovesWindowsRight) {
    state.intensity_stereo = 1;
    GranuleInfo &g = right_granule();
    g.block_type = 2;
    fill(0, 0, 575, 2.0f);
    state.channels[1].xr[3 * 16 + 1] = 1.0f; // band 4, window 1
    joint_stereo_process(header_of(kMpeg1, 0), state, 0);
    EXPECT_EQ(right(3 * 22 + 1), 2.0f); // window 1, band 5: position 0 puts it right
    EXPECT_EQ(left(3 * 22 + 1), 0.0f);
    EXPECT_EQ(right(3 * 16 + 4), 0.0f); // window 1, band 4 (not intensity): kept
    EXPECT_EQ(left(3 * 16 + 4), 2.0f);
    EXPECT_EQ(right(0), 2.0f); // windows 0 and 2 hold nothing: all intensity
}

// Lower sampling frequencies: odd positions scale the left channel, even ones the
// right, by powers of 2^-1/4 (or 2^-1/2 with the intensity scale bit); the largest
// value of a band's bit width marks it as not intensity coded.
TEST_F(Stereo, LsfIntensityPositionsFollowTheIntensityScale) {
    struct Case {
        int32_t scalefac_compress, position, slen;
        float left, right; // for a left value of 1
    };
    const float q = std::exp2(-0.25f), h = std::exp2(-0.5f);
    for (const Case &c : {Case{0, 0, 3, 1.0f, 1.0f}, Case{0, 1, 3, q, 1.0f}, Case{0, 2, 3, 1.0f, q},
                          Case{0, 5, 3, q * q * q, 1.0f}, Case{1, 4, 3, 1.0f, h * h}, Case{1, 3, 3, h * h, 1.0f},
                          Case{0, 7, 3, 1.0f, 0.0f}, Case{0, 1, 1, 1.0f, 0.0f}, Case{0, 0, 0, 1.0f, 0.0f}}) {
        state = Layer3State{};
        state.intensity_stereo = 1;
        fill(0, 0, 575, 1.0f);
        GranuleInfo &g = right_granule();
        g.scalefac_compress = c.scalefac_compress;
        for (int b = 0; b < 22; ++b) {
            g.scalefac_l[size_t(b)] = c.position;
            g.slen_l[size_t(b)] = uint8_t(c.slen);
        }
        joint_stereo_process(header_of(kMpeg2, 0), state, 0);
        EXPECT_FLOAT_EQ(left(100), c.left) << c.position << " slen " << c.slen;
        EXPECT_FLOAT_EQ(right(100), c.right) << c.position << " slen " << c.slen;
    }
}

// The top band (21 long, 12 short) carries no scale factor. It takes the position of
// the band below when that band is intensity coded as well; at the lower sampling
// frequencies a top band that starts the intensity range has position 0.
TEST_F(Stereo, TopBandPositionFollowsTheBandBelowOnlyWithinTheIntensityRange) {
    struct Case {
        int32_t version;
        int32_t last_right_line; // 22.05 / 44.1 kHz: band 20 spans 464..521 / 342..417
        float left, right;       // factors of band 21 for a left value of 1
    };
    const float q3 = std::exp2(-0.75f); // LSF position 5 at intensity scale 0
    const float ratio = float(std::tan(5.0 * std::numbers::pi / 12.0));
    for (const Case &c : {Case{kMpeg2, 400, q3, 1.0f}, Case{kMpeg2, 500, 1.0f, 1.0f},
                          Case{kMpeg1, 300, ratio / (1 + ratio), 1 / (1 + ratio)}, // band 20 intensity too
                          Case{kMpeg1, 400, ratio / (1 + ratio), 1 / (1 + ratio)}}) {
        state = Layer3State{};
        state.intensity_stereo = 1;
        fill(0, 0, 575, 1.0f);
        state.channels[1].xr[size_t(c.last_right_line)] = 1.0f;
        GranuleInfo &g = right_granule();
        g.scalefac_l[20] = 5;
        g.slen_l[20] = 3;
        joint_stereo_process(header_of(c.version, 0), state, 0);
        EXPECT_FLOAT_EQ(left(570), c.left) << c.version << " " << c.last_right_line;
        EXPECT_FLOAT_EQ(right(570), c.right) << c.version << " " << c.last_right_line;
    }
}

TEST_F(Stereo, LsfShortTopBandStartingTheIntensityRangeHasPositionZero) {
    state.intensity_stereo = 1;
    GranuleInfo &g = right_granule();
    g.block_type = 2;
    fill(0, 0, 575, 1.0f);
    // 22.05 kHz short band 11 spans 132..173 of each window: window 0 ends there.
    state.channels[1].xr[3 * 140] = 1.0f;
    g.scalefac_s[11] = {3, 3, 3};
    g.slen_s[11] = 3;
    joint_stereo_process(header_of(kMpeg2, 0), state, 0);
    EXPECT_EQ(left(3 * 180), 1.0f); // band 12 window 0: position 0
    EXPECT_EQ(right(3 * 180), 1.0f);
    const float q2 = std::exp2(-0.5f); // window 1 band 12 follows band 11's position 3
    EXPECT_FLOAT_EQ(left(3 * 180 + 1), q2);
    EXPECT_FLOAT_EQ(right(3 * 180 + 1), 1.0f);
}

// A mixed block whose right channel ends in its long part: the long bands above it
// and every short band are intensity coded.
TEST_F(Stereo, MixedBlockEndingInTheLongPartMakesAllShortBandsIntensity) {
    state.intensity_stereo = 1;
    GranuleInfo &g = right_granule();
    g.block_type = 2;
    g.mixed_block_flag = 1;
    fill(0, 0, 575, 2.0f);
    state.channels[1].xr[5] = 1.0f; // long band 1 (lines 4..7) at 44.1 kHz
    for (auto &band : g.scalefac_l) band = 6;
    for (auto &band : g.scalefac_s) band = {0, 0, 0};
    joint_stereo_process(header_of(kMpeg1, 0), state, 0);
    EXPECT_EQ(right(5), 1.0f);
    EXPECT_EQ(right(8), 0.0f); // long band 2: intensity, all left
    EXPECT_EQ(left(8), 2.0f);
    EXPECT_EQ(right(36), 2.0f); // short band 3: intensity, position 0 all right
    EXPECT_EQ(right(575), 2.0f);
}

// At the lower sampling frequencies a mixed block has six long bands of 6 lines below
// the short bands from band 3 (22.05 kHz: lines 0..35, then 36 on); the intensity
// positions come from the long and short scale factors of those bands.
TEST_F(Stereo, LsfMixedBlockTakesLongThenShortPositionsAtLine36) {
    state.intensity_stereo = 1;
    GranuleInfo &g = right_granule();
    g.block_type = 2;
    g.mixed_block_flag = 1;
    fill(0, 0, 575, 1.0f);
    state.channels[1].xr[7] = 1.0f; // long band 1 (lines 6..11): the last right value
    // Long positions on every band: only bands 0..5 may use theirs.
    for (size_t b = 0; b < g.scalefac_l.size(); ++b) {
        g.scalefac_l[b] = 1; // odd position: the left channel is scaled
        g.slen_l[b] = 3;
    }
    for (size_t b = 3; b < 12; ++b) {
        g.scalefac_s[b] = {2, 2, 2}; // even position: the right channel is scaled
        g.slen_s[b] = 3;
    }
    joint_stereo_process(header_of(kMpeg2, 0), state, 0);
    const float q = std::exp2(-0.25f);
    EXPECT_EQ(left(7), 1.0f); // long band 1 is below the intensity bands
    EXPECT_EQ(right(7), 1.0f);
    for (int line : {12, 35}) { // long bands 2 and 5
        EXPECT_FLOAT_EQ(left(line), q) << line;
        EXPECT_FLOAT_EQ(right(line), 1.0f) << line;
    }
    for (int line : {36, 37, 38, 51, 575}) { // short band 3 in each window, and the top band
        EXPECT_FLOAT_EQ(left(line), 1.0f) << line;
        EXPECT_FLOAT_EQ(right(line), q) << line;
    }
}

} // namespace
} // namespace sotto::mpeg

namespace sotto::mpeg {
namespace {

// The compiler computes the factors with its own sine, cosine and roots; each must be
// the float nearest to the math library's value of the defining formula.
TEST(IntensityStereoTables, EveryFactorIsTheMathLibrarysValueRoundedToFloat) {
    const IntensityStereoTables &t = intensity_stereo_tables();
    for (int32_t pos = 0; pos < 6; ++pos) {
        const double ratio = std::tan(pos * std::numbers::pi / 12.0);
        EXPECT_EQ(t.mpeg1[size_t(pos)].left, float(ratio / (1.0 + ratio))) << pos;
        EXPECT_EQ(t.mpeg1[size_t(pos)].right, float(1.0 / (1.0 + ratio))) << pos;
    }
    for (int32_t scale = 0; scale < 2; ++scale) {
        const double base = std::exp2(scale == 0 ? -0.25 : -0.5);
        for (int32_t pos = 1; pos < kLsfIntensityPositions; ++pos) {
            const IntensityFactors f = t.lsf[size_t(scale)][size_t(pos)];
            const float reduced = float(std::pow(base, (pos + 1) / 2));
            EXPECT_EQ(f.left, pos % 2 == 1 ? reduced : 1.0f) << scale << "/" << pos;
            EXPECT_EQ(f.right, pos % 2 == 1 ? 1.0f : reduced) << scale << "/" << pos;
        }
    }
}

} // namespace
} // namespace sotto::mpeg
