// Band scales (global gain, scale factors, pre-emphasis, subblock gain, mid/side) and
// where each band's values go, for every sample rate and block type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/layer3/band_plan.h"
#include "codecs/mpeg/tables/requantisation_tables.h"

namespace sotto::mpeg {
namespace {

// Checks how quantised values are scaled and where they land in the spectrum. Scaling tests start
// from a granule whose global gain gives a factor of exactly one, so whatever a test then changes
// appears directly as the result. Band plan tests build a plan for a header and block type, then
// follow each band's position, step and pair count to the lines it covers. The power and gain
// tables behind the scaling are compared with the math library.
GranuleInfo unit_granule() {
    GranuleInfo g{};
    g.global_gain = 210;
    return g;
}

TEST(Requantisation, PowerAndGainTablesHoldTheirDefiningValues) {
    const RequantisationTables &t = requantisation_tables();
    EXPECT_EQ(t.pow43[0], 0.0f);
    EXPECT_EQ(t.pow43[1], 1.0f);
    EXPECT_EQ(t.pow43[8], 16.0f);
    // 8206 is the largest magnitude a code can give: 15 plus the 8191 that 13 linbits hold.
    EXPECT_FLOAT_EQ(t.pow43[8206], float(std::pow(8206.0, 4.0 / 3.0)));
    // The index is the negated gain exponent, and the entry is 2^(-52.5 - j / 4). For j = -210
    // that is 2^0 = 1, and for j = -206 it is 2^-1 = 0.5.
    EXPECT_EQ(t.gain_at(-210), 1.0f);
    EXPECT_FLOAT_EQ(t.gain_at(-256), float(std::exp2(11.5)));
    EXPECT_FLOAT_EQ(t.gain_at(-206), 0.5f);
}

// The compiler computes the tables with its own roots; every entry must still be the
// float nearest to the value the math library gives.
TEST(Requantisation, EveryTableEntryIsTheMathLibrarysValueRoundedToFloat) {
    const RequantisationTables &t = requantisation_tables();
    // Exact equality on purpose: EXPECT_FLOAT_EQ would let an entry be a few units in the last
    // place off.
    for (int32_t n = 0; n < kPow43Entries; ++n)
        ASSERT_EQ(t.pow43[size_t(n)], float(std::pow(double(n), 4.0 / 3.0))) << "n = " << n;
    // Indices run from -kGainOffset, so the loop visits each stored entry once.
    for (int32_t j = -kGainOffset; j < kGainEntries - kGainOffset; ++j)
        ASSERT_EQ(t.gain_at(j), float(std::exp2(-52.5 - j / 4.0))) << "j = " << j;
}

struct ScaleCase {
    const char *name;
    int32_t scalefac_scale, scale_factor, preflag, band;
    bool ms;
    float expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const ScaleCase &c, std::ostream *out) { *out << c.name; }

class LongBandScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(LongBandScale, MatchesTheRequantisationFormula) {
    const ScaleCase &c = GetParam();
    GranuleInfo g = unit_granule();
    g.scalefac_scale = c.scalefac_scale;
    g.preflag = c.preflag;
    g.scalefac_l[size_t(c.band)] = c.scale_factor;
    // Each scale factor step multiplies by 2^-0.5, or by 2^-1 with scalefac_scale set, and preflag
    // adds a per-band amount to the scale factor first. In band 15 that amount is 2, so a scale
    // factor of 1 gives 2^-(1 + 2) = 0.125. Mid/side adds one more factor of 1 / sqrt(2).
    EXPECT_FLOAT_EQ(long_band_scale(g, c.band, c.ms), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongBandScale,
    ::testing::Values(ScaleCase{"Unit", 0, 0, 0, 0, false, 1.0f},
                      ScaleCase{"ScaleFactorOneDividesBySqrt2", 0, 1, 0, 3, false, std::sqrt(0.5f)},
                      ScaleCase{"ScalefacScaleDoublesTheStep", 1, 1, 0, 3, false, 0.5f},
                      ScaleCase{"PreflagLeavesBand10Alone", 0, 0, 1, 10, false, 1.0f},
                      ScaleCase{"PreflagLowersBand11ByOne", 0, 0, 1, 11, false, std::sqrt(0.5f)},
                      ScaleCase{"PreflagLowersBand17ByThree", 0, 0, 1, 17, false, std::pow(0.5f, 1.5f)},
                      ScaleCase{"PreflagAddsToTheScaleFactor", 1, 1, 1, 15, false, 0.125f},
                      ScaleCase{"MidSideDividesBySqrt2", 0, 0, 0, 5, true, std::sqrt(0.5f)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShortBandScale, SubblockGainOfOneWindowDividesItByFour) {
    GranuleInfo g = unit_granule();
    // One step of subblock gain is a factor of 2^-2, for its own window only; window 0 has to stay
    // at 1.
    g.subblock_gain = {0, 1, 0};
    EXPECT_FLOAT_EQ(short_band_scale(g, 4, 0, false), 1.0f);
    EXPECT_FLOAT_EQ(short_band_scale(g, 4, 1, false), 0.25f);
    // Window 2 reaches the same 0.25 by another way: two scale factor steps of one half each, with
    // no subblock gain.
    g.scalefac_s[4][2] = 2;
    g.scalefac_scale = 1;
    EXPECT_FLOAT_EQ(short_band_scale(g, 4, 2, false), 0.25f);
}

TEST(BandPlan, ShortBandFiveWindowTwoAt24kHzGoesToEveryThirdLineFrom80) {
    FrameHeader h{};
    h.version = kMpeg2;
    h.sampling_frequency = 1; // 24 kHz
    GranuleInfo g = unit_granule();
    g.block_type = 2;
    BandPlan plan;
    build_band_plan(h, g, false, plan);
    // Short bands take three entries each, one per window, so band 5 window 2 is entry 17.
    const BandStep &band = plan.bands[3 * 5 + 2];
    EXPECT_EQ(band.position, 80);
    EXPECT_EQ(band.step, 3);
    // The band's last line. 107 = 80 + 3 * 9 means ten lines, or five pairs.
    EXPECT_EQ(band.position + band.step * (2 * band.pairs - 1), 107);
}

TEST(BandPlan, MixedBlocksSwitchToShortBandsAtLine36) {
    struct Case {
        int32_t version, sampling_frequency, long_bands, first_short_line;
    };
    // MPEG-1: 8 long bands; MPEG-2 and 2.5 at 11/12 kHz: 6; 8 kHz: 4 bands of 12 lines.
    for (const Case &c : {Case{kMpeg1, 0, 8, 36}, Case{kMpeg1, 2, 8, 36}, Case{kMpeg2, 0, 6, 36},
                          Case{kMpeg2, 1, 6, 36}, Case{kMpeg25, 1, 6, 36}, Case{kMpeg25, 2, 4, 48}}) {
        FrameHeader h{};
        h.version = c.version;
        h.sampling_frequency = c.sampling_frequency;
        GranuleInfo g = unit_granule();
        g.block_type = 2;
        g.mixed_block_flag = 1;
        BandPlan plan;
        build_band_plan(h, g, false, plan);
        // The last long band still moves line by line; the entry after it must already step by
        // three, because the lines of the three short windows are interleaved.
        EXPECT_EQ(plan.bands[size_t(c.long_bands - 1)].step, 1) << c.version << "/" << c.sampling_frequency;
        EXPECT_EQ(plan.bands[size_t(c.long_bands)].step, 3);
        EXPECT_EQ(plan.bands[size_t(c.long_bands)].position, c.first_short_line);
    }
}

// Every layout must put each of the 576 lines in exactly one band, or the decoder
// would write outside the spectrum or leave stale lines behind.
TEST(BandPlan, EveryLayoutCoversEachLineExactlyOnce) {
    // Nine rows are three versions with three sampling frequencies each; the kinds are long, short
    // and mixed blocks.
    for (int32_t row = 0; row < 9; ++row) {
        for (int32_t kind = 0; kind < 3; ++kind) {
            FrameHeader h{};
            h.version = row / 3;
            h.sampling_frequency = row % 3;
            GranuleInfo g = unit_granule();
            g.block_type = kind == 0 ? 0 : 2;
            g.mixed_block_flag = kind == 2 ? 1 : 0;
            BandPlan plan;
            build_band_plan(h, g, false, plan);
            std::vector<int> hits(576, 0);
            for (int32_t i = 0; i < plan.count; ++i) {
                const BandStep &b = plan.bands[size_t(i)];
                for (int32_t v = 0; v < 2 * b.pairs; ++v) {
                    int32_t line = b.position + v * b.step;
                    // The range is asserted before the line is used as an index, since a failed
                    // ASSERT leaves the test before hits can be written out of bounds.
                    ASSERT_GE(line, 0);
                    ASSERT_LT(line, 576) << "row " << row << " kind " << kind;
                    ++hits[size_t(line)];
                }
            }
            // A count of 0 would be a gap between bands, and 2 an overlap.
            for (int line = 0; line < 576; ++line)
                ASSERT_EQ(hits[size_t(line)], 1) << "row " << row << " kind " << kind << " line " << line;
        }
    }
}

// A plan asked for the first N lines is the shortest run of the full plan's bands that
// holds N lines: fewer would leave decoded values unplaced, a different band would put
// them on the wrong lines.
TEST(BandPlan, APlanForTheFirstLinesIsTheShortestPrefixHoldingThem) {
    for (int32_t kind = 0; kind < 3; ++kind) {
        FrameHeader h{};
        h.sampling_frequency = 1;
        GranuleInfo g = unit_granule();
        g.block_type = kind == 0 ? 0 : 2;
        g.mixed_block_flag = kind == 2 ? 1 : 0;
        BandPlan full;
        build_band_plan(h, g, false, full);
        for (int32_t lines : {0, 1, 4, 36, 37, 200, 575, 576}) {
            BandPlan part;
            build_band_plan(h, g, false, part, lines);
            int32_t held = 0, needed = 0;
            while (held < lines) held += 2 * full.bands[size_t(needed++)].pairs;
            ASSERT_EQ(part.count, needed) << "kind " << kind << " lines " << lines;
            for (int32_t i = 0; i < part.count; ++i) {
                EXPECT_EQ(part.bands[size_t(i)].position, full.bands[size_t(i)].position);
                EXPECT_EQ(part.bands[size_t(i)].pairs, full.bands[size_t(i)].pairs);
                EXPECT_EQ(part.bands[size_t(i)].scale, full.bands[size_t(i)].scale);
            }
        }
    }
}

} // namespace
} // namespace sotto::mpeg

namespace sotto::mpeg {
namespace {

// The 24 kHz long bands 17 and 18 are 54 and 62 lines wide; band 18 starts at 332.
TEST(BandPlan, LongBandEighteenAt24kHzStartsAtLine332) {
    // Row 1 is 24 kHz. A band's width is the distance to the next start: 332 - 278 = 54 and 394 -
    // 332 = 62.
    const auto &bands = kSfbLongTable[1];
    EXPECT_EQ(bands[17].start, 278);
    EXPECT_EQ(bands[18].start, 332);
    EXPECT_EQ(bands[19].start, 394);
}

} // namespace
} // namespace sotto::mpeg
