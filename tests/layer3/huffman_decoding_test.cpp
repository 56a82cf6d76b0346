// Huffman decoding of one granule into the spectrum: escapes, the quadruple region,
// overruns and the final cursor position.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codecs/mpeg/layer3/huffman_decoding.h"
#include "codecs/mpeg/tables/huffman_trees.h"
#include "tests/support/bit_writer.h"

namespace sotto::mpeg {
namespace {

using test::BitWriter;
using test::code_of;

FrameHeader mpeg1_44k() {
    FrameHeader h{};
    h.version = kMpeg1;
    h.layer_code = kLayer3Code;
    h.sampling_frequency = 0;
    return h;
}

// Unit scale on every band, one big-value region with `table`, count1 table B.
GranuleInfo plain_granule(int32_t big_values, int32_t table, int32_t part2_3_length) {
    GranuleInfo g{};
    g.part2_3_length = part2_3_length;
    g.big_values = big_values;
    g.global_gain = 210;
    g.table_select = {table, table, table};
    g.region1_start = 576;
    g.region2_start = 576;
    g.count1table_select = 1;
    return g;
}

std::string pair_code(int32_t table, int32_t x, int32_t y) {
    return code_of(kHuffmanTables[size_t(table)].tree, x * 16 + y);
}

std::string quad_code(int32_t table, int v, int w, int x, int y) {
    return code_of(kHuffmanTables[size_t(table)].tree, v * 8 + w * 4 + x * 2 + y);
}

class SpectrumDecoder : public ::testing::Test {
protected:
    // Decodes granule 0 channel 0 from `bits`, the scale factors taken to start at
    // `part2_start` (already passed, part2_length bits before the Huffman data).
    uint32_t decode(const GranuleInfo &g, const BitWriter &bits, uint32_t part2_start = 0) {
        state.granules[0][0] = g;
        state.channels[0].xr.fill(123.0f);
        bits.load_into(stream);
        set_bit_position(stream, part2_start + uint32_t(g.part2_length));
        decode_spectrum(stream, header, state, 0, 0, part2_start);
        return bit_position(stream);
    }
    const std::array<float, 576> &xr() const { return state.channels[0].xr; }

    FrameHeader header = mpeg1_44k();
    BitStream stream;
    Layer3State state;
};

TEST_F(SpectrumDecoder, NoBigValuesAndNoBudgetGiveSilence) {
    EXPECT_EQ(decode(plain_granule(0, 1, 0), BitWriter().put(0, 32)), 0u);
    for (float v : xr()) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(state.channels[0].zero_subbands, 32);
}

TEST_F(SpectrumDecoder, TableZeroRegionDecodesZerosWithoutReadingBits) {
    EXPECT_EQ(decode(plain_granule(10, 0, 0), BitWriter().put(0xFFFF, 16)), 0u);
    for (float v : xr()) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(state.channels[0].zero_subbands, 30); // (576 - 20) / 18
}

TEST_F(SpectrumDecoder, EscapeReadsLinbitsBeforeTheSign) {
    // Table 24 (4 linbits): x = 15 + 0b1111 = 30, negative; y = 1, positive.
    BitWriter bits;
    bits.code(pair_code(24, 15, 1)).put(0xF, 4).put(1, 1).put(0, 1);
    GranuleInfo g = plain_granule(1, 24, int32_t(bits.bit_count()));
    EXPECT_EQ(decode(g, bits), bits.bit_count());
    EXPECT_FLOAT_EQ(xr()[0], -std::pow(30.0f, 4.0f / 3.0f));
    EXPECT_FLOAT_EQ(xr()[1], 1.0f);
    EXPECT_EQ(xr()[2], 0.0f);
}

TEST_F(SpectrumDecoder, FifteenStaysFifteenInTablesWithoutLinbits) {
    for (int32_t table : {13, 15}) {
        BitWriter bits;
        bits.code(pair_code(table, 15, 15)).put(0, 1).put(1, 1);
        GranuleInfo g = plain_granule(1, table, int32_t(bits.bit_count()));
        EXPECT_EQ(decode(g, bits), bits.bit_count()) << table;
        EXPECT_FLOAT_EQ(xr()[0], std::pow(15.0f, 4.0f / 3.0f)) << table;
        EXPECT_FLOAT_EQ(xr()[1], -std::pow(15.0f, 4.0f / 3.0f)) << table;
    }
}

TEST_F(SpectrumDecoder, MagnitudesBecomeTheirFourThirdPowers) {
    BitWriter bits;
    bits.code(pair_code(15, 1, 8)).put(0, 1).put(0, 1);
    GranuleInfo g = plain_granule(1, 15, int32_t(bits.bit_count()));
    decode(g, bits);
    EXPECT_EQ(xr()[0], 1.0f);
    EXPECT_EQ(xr()[1], 16.0f);
}

// One quadruple 1,0,0,0 after the big values (5 bits: code 0111 of table B and a sign).
struct QuadrupleCase {
    const char *name;
    int32_t budget; // part2_3_length
    bool kept;      // the quadruple's value survives
    int32_t zero_subbands;
};

void PrintTo(const QuadrupleCase &c, std::ostream *out) { *out << c.name; }

class QuadrupleBudget : public SpectrumDecoder, public ::testing::WithParamInterface<QuadrupleCase> {};

TEST_P(QuadrupleBudget, KeepsOrDiscardsTheLastQuadruple) {
    const QuadrupleCase &c = GetParam();
    BitWriter bits;
    bits.code(quad_code(kCount1TableB, 1, 0, 0, 0)).put(1, 1).repeat("1111", 40);
    decode(plain_granule(0, 1, c.budget), bits);
    EXPECT_EQ(xr()[0], c.kept ? -1.0f : 0.0f);
    for (int i = 1; i < 576; ++i) ASSERT_EQ(xr()[size_t(i)], 0.0f) << i;
    EXPECT_EQ(state.channels[0].zero_subbands, c.zero_subbands);
    EXPECT_EQ(bit_position(stream), uint32_t(c.budget));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuadrupleBudget,
                         ::testing::Values(QuadrupleCase{"EndsExactlyAtTheBudget", 5, true, 31},
                                           QuadrupleCase{"EndsPastTheBudget", 4, false, 32},
                                           QuadrupleCase{"StartsOnTheLastBit", 1, false, 32}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpectrumDecoder, BigValuesAloneOverrunningClearTheLastFourAndReadNoQuadruple) {
    // Three pairs 1,1 of table 1 (code 000, two signs): 15 bits, budget 12.
    BitWriter bits;
    bits.repeat("00000", 3).repeat("0000", 20);
    decode(plain_granule(3, 1, 12), bits);
    EXPECT_EQ(xr()[0], 1.0f);
    EXPECT_EQ(xr()[1], 1.0f);
    for (int i = 2; i < 576; ++i) ASSERT_EQ(xr()[size_t(i)], 0.0f) << i;
    EXPECT_EQ(bit_position(stream), 12u);
}

TEST_F(SpectrumDecoder, QuadrupleStraddlingTwoBandsTakesEachHalfsScale) {
    // 44.1 kHz band 0 holds lines 0..3: one pair of big values, then a quadruple on
    // lines 2..5 whose second half lies in band 1 (scale factor 1: 2^-1/2).
    BitWriter bits;
    bits.code(pair_code(1, 0, 0)).code(quad_code(kCount1TableB, 1, 1, 1, 1)).put(0, 4);
    GranuleInfo g = plain_granule(1, 1, int32_t(bits.bit_count()));
    g.scalefac_l[1] = 1;
    decode(g, bits);
    EXPECT_EQ(xr()[2], 1.0f);
    EXPECT_EQ(xr()[3], 1.0f);
    EXPECT_FLOAT_EQ(xr()[4], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(xr()[5], std::sqrt(0.5f));
}

TEST_F(SpectrumDecoder, NoQuadrupleFitsAfter574BigValueLines) {
    // Table 0 reads nothing, so a quadruple would start on the "0000" (all ones) codes.
    decode(plain_granule(287, 0, 100), BitWriter().repeat("0000", 25));
    for (float v : xr()) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(bit_position(stream), 100u);
}

TEST_F(SpectrumDecoder, CursorEndsPart23LengthAfterTheScaleFactors) {
    struct Case {
        uint32_t part2_start;
        int32_t part2_length;
        int32_t part2_3_length;
        int32_t big_values;
    };
    // Huffman data shorter than the budget (skip forward), longer (move back over a
    // discarded quadruple or big values), and exactly as long.
    for (const Case &c :
         {Case{0, 0, 40, 1}, Case{13, 7, 200, 2}, Case{40, 20, 23, 3}, Case{5, 0, 15, 3}, Case{100, 50, 30, 0}}) {
        BitWriter bits;
        bits.put(0, 31).put(0, 31).put(0, 31).put(0, 31).repeat("00000", 6).repeat("0000", 90);
        GranuleInfo g = plain_granule(c.big_values, 1, c.part2_3_length);
        g.part2_length = c.part2_length;
        EXPECT_EQ(decode(g, bits, c.part2_start), c.part2_start + uint32_t(c.part2_3_length))
            << c.part2_start << " " << c.part2_3_length;
    }
}

TEST_F(SpectrumDecoder, ShortBlockOverrunClearsTheQuadruplesInterleavedLines) {
    // Short blocks at 44.1 kHz: band 0 window 0 is lines 0, 3, 6, 9. Big values fill
    // lines 0 and 3, the overrunning quadruple would write 6, 9 and band 0 window 1.
    GranuleInfo g = plain_granule(1, 1, 0);
    g.window_switching_flag = 1;
    g.block_type = 2;
    g.region1_start = 36;
    BitWriter bits;
    bits.code(pair_code(1, 1, 1)).put(0, 2).code(quad_code(kCount1TableB, 1, 1, 1, 1)).put(0, 4);
    g.part2_3_length = int32_t(bits.bit_count()) - 1;
    decode(g, bits);
    EXPECT_EQ(xr()[0], 1.0f);
    EXPECT_EQ(xr()[3], 1.0f);
    for (int i = 0; i < 576; ++i) {
        if (i != 0 && i != 3) {
            ASSERT_EQ(xr()[size_t(i)], 0.0f) << i;
        }
    }
    EXPECT_EQ(state.channels[0].zero_subbands, 0);
}

} // namespace
} // namespace sotto::mpeg
