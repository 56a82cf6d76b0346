#include "codecs/mpeg/layer3/huffman_decoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/mpeg/bits/bit_window.h"
#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/layer3/band_plan.h"
#include "codecs/mpeg/layer3/huffman_reader.h"
#include "codecs/mpeg/layer3/value_placement.h"
#include "codecs/mpeg/tables/huffman_trees.h"
#include "codecs/mpeg/tables/quadruple_values.h"
#include "codecs/mpeg/tables/requantisation_tables.h"

namespace sotto::mpeg {

namespace {

// The values of a granule are decoded apart from their bands (value_placement.h): the
// code loops stay free of band boundaries and short of registers, and placing them is
// a second, vectorised pass.
uint16_t coded_value(uint32_t magnitude, uint32_t negative) { return uint16_t(magnitude << 1 | negative); }

// A value of a pair with escapes from the top of `rest`: its escape bits (for 15) and
// its sign (when not 0). Returns the bits it took and moves `rest` past them. Without
// branches: which pairs have an escape is close to random.
[[gnu::always_inline]] inline uint32_t take_escaped_value(uint32_t magnitude, uint32_t linbits, uint32_t &rest,
                                                          uint16_t &out) {
    const uint32_t extra = magnitude == 15 ? linbits : 0;
    const uint32_t nonzero = magnitude != 0 ? 1u : 0u;
    magnitude += uint32_t((uint64_t(rest) << extra) >> 32);
    rest <<= extra;
    out = coded_value(magnitude, (rest >> 31) & nonzero);
    rest <<= nonzero;
    return extra + nonzero;
}

// A pair of a table with escape bits: the code, then what follows it for each value
// (at most 2 * (13 + 1) bits), from a second look-ahead.
template <bool InGuard>
[[gnu::always_inline]] inline void decode_escape_pair(const HuffmanTable &table, BitWindow &bits, uint16_t *out) {
    const HuffmanCode code = decode_huffman_code(table, bits.peek32<InGuard>());
    bits.skip(code.length);
    uint32_t rest = bits.peek32<InGuard>();
    const uint32_t x = uint32_t(code.leaf) >> 4, y = uint32_t(code.leaf) & 15;
    const uint32_t x_bits = take_escaped_value(x, table.linbits, rest, out[0]);
    bits.skip(x_bits + take_escaped_value(y, table.linbits, rest, out[1]));
}

// A pair without escapes from the top of `window`: the code and both signs, which fit in
// one 32-bit look-ahead (codes are at most 19 bits). Returns the bits they took.
[[gnu::always_inline]] inline uint32_t decode_plain_pair(const HuffmanTable &table, uint32_t window, uint16_t *out) {
    const HuffmanCode code = decode_huffman_code(table, window);
    const uint32_t x = uint32_t(code.leaf) >> 4, y = uint32_t(code.leaf) & 15;
    // Each non-zero value takes the next bit as its sign; zero is never negative.
    // Without branches: which magnitudes are zero is close to random.
    const uint32_t after_code = window << code.length;
    const uint32_t x_nonzero = x != 0 ? 1u : 0u, y_nonzero = y != 0 ? 1u : 0u;
    out[0] = coded_value(x, (after_code >> 31) & x_nonzero);
    out[1] = coded_value(y, ((after_code << x_nonzero) >> 31) & y_nonzero);
    return code.signed_length;
}

// Pairs of big values. Only tables with escape bits (`Escapes`) can have escapes.
template <bool Escapes, bool InGuard>
[[gnu::always_inline]] inline uint16_t *decode_pairs(const HuffmanTable &table, int32_t pairs, BitWindow &bits,
                                                     uint16_t *out) {
    for (int32_t i = 0; i < pairs; ++i, out += 2) {
        if (Escapes)
            decode_escape_pair<InGuard>(table, bits, out);
        else
            bits.skip(decode_plain_pair(table, bits.peek32<InGuard>(), out));
    }
    return out;
}

// Pairs of a table whose codes take at most 16 bits with their signs: two from each
// 32-bit look-ahead, which halves the refills.
template <bool InGuard>
[[gnu::always_inline]] inline uint16_t *decode_short_pairs(const HuffmanTable &table, int32_t pairs, BitWindow &bits,
                                                           uint16_t *out) {
    for (int32_t i = 1; i < pairs; i += 2, out += 4) {
        const uint32_t window = bits.peek32<InGuard>();
        const uint32_t first = decode_plain_pair(table, window, out);
        const uint32_t second = decode_plain_pair(table, window << first, out + 2);
        bits.skip(first + second);
    }
    if ((pairs & 1) != 0) out = decode_pairs<false, InGuard>(table, 1, bits, out);
    return out;
}

// The pairs that cannot leave the zero guard skip the bound on each word.
template <bool Escapes>
[[gnu::always_inline]] inline uint16_t *decode_region(const HuffmanTable &table, int32_t pairs, BitWindow &bits,
                                                      uint16_t *out) {
    // A pair takes at most 47 bits with escapes and 21 without.
    const int32_t guarded = std::min(pairs, int32_t(bits.bits_within_guard() / (Escapes ? 47 : 21)));
    if (!Escapes && table.longest_signed_pair <= 16) {
        out = decode_short_pairs<true>(table, guarded, bits, out);
        return decode_short_pairs<false>(table, pairs - guarded, bits, out);
    }
    out = decode_pairs<Escapes, true>(table, guarded, bits, out);
    return decode_pairs<Escapes, false>(table, pairs - guarded, bits, out);
}

struct Regions {
    std::array<int32_t, 3> lines;
};

Regions region_lengths(const GranuleInfo &g) {
    int32_t b = 2 * g.big_values;
    if (b <= g.region1_start) return {{b, 0, 0}};
    if (b <= g.region2_start) return {{g.region1_start, b - g.region1_start, 0}};
    return {{g.region1_start, g.region2_start - g.region1_start, b - g.region2_start}};
}

[[gnu::always_inline]] inline void decode_big_values(const GranuleInfo &g, BitWindow &bits, CodedValues &coded) {
    const Regions regions = region_lengths(g);
    uint16_t *out = coded.values.data();
    for (size_t r = 0; r < 3; ++r) {
        const HuffmanTable table = huffman_table(g.table_select[r]);
        const int32_t pairs = regions.lines[r] / 2;
        out = table.linbits != 0 ? decode_region<true>(table, pairs, bits, out)
                                 : decode_region<false>(table, pairs, bits, out);
    }
    coded.count = int32_t(out - coded.values.data());
}

// One quadruple from the top of `window`: its code and signs. Returns the bits they took.
[[gnu::always_inline]] inline uint32_t decode_quadruple(const HuffmanTable &table, uint32_t window, uint16_t *out) {
    const HuffmanCode code = decode_huffman_code(table, window);
    const uint64_t values = kQuadrupleValues[uint32_t(code.leaf) | ((window << code.length) >> 28) << 4];
    std::memcpy(out, &values, sizeof values);
    return code.signed_length;
}

// Quadruples until the granule's data ends. Returns whether the last one ended past it.
template <bool InGuard>
[[gnu::always_inline]] inline bool read_quadruple_run(const HuffmanTable &table, int32_t quadruples, BitWindow &bits,
                                                      uint32_t end, CodedValues &coded) {
    constexpr int32_t kLongest = 10; // a code takes at most 6 bits, and 4 signs
    int32_t budget = int32_t(end - bits.position());
    uint16_t *out = coded.values.data() + coded.count;
    int32_t n = 0;
    // Three from each 32-bit look-ahead while all three start before the end.
    for (; n + 3 <= quadruples && budget >= 3 * kLongest; n += 3, out += 12) {
        const uint32_t window = bits.peek32<InGuard>();
        const uint32_t first = decode_quadruple(table, window, out);
        const uint32_t second = decode_quadruple(table, window << first, out + 4);
        const uint32_t third = decode_quadruple(table, window << (first + second), out + 8);
        bits.skip(first + second + third);
        budget -= int32_t(first + second + third);
    }
    for (; n < quadruples && budget > 0; ++n, out += 4) {
        const uint32_t used = decode_quadruple(table, bits.peek32<InGuard>(), out);
        bits.skip(used);
        budget -= int32_t(used);
    }
    coded.count = int32_t(out - coded.values.data());
    return budget < 0;
}

[[gnu::always_inline]] inline bool read_quadruples(const GranuleInfo &g, BitWindow &bits, uint32_t end,
                                                   CodedValues &coded) {
    const HuffmanTable table = huffman_table(kCount1TableA + g.count1table_select);
    const int32_t quadruples = (kSpectrumLines - coded.count) / 4;
    // A quadruple takes at most 10 bits.
    if (bits.within_guard(uint32_t(quadruples) * 10))
        return read_quadruple_run<true>(table, quadruples, bits, end, coded);
    return read_quadruple_run<false>(table, quadruples, bits, end, coded);
}

} // namespace

// A BMI2 clone (the region loops are inlined into it): the bit window and the sign bits
// shift by register counts on every value.
#if defined(__x86_64__)
SOTTO_TARGET_CLONES("bmi2", "default")
#endif
void decode_spectrum(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule, int32_t channel,
                     uint32_t part2_start) {
    const GranuleInfo &g = state.granules[size_t(granule)][size_t(channel)];
    Layer3Channel &c = state.channels[size_t(channel)];
    const uint32_t end = part2_start + uint32_t(g.part2_3_length);

    CodedValues coded;
    bool overran;
    {
        BitWindow bits(stream);
        decode_big_values(g, bits, coded);
        overran = read_quadruples(g, bits, end, coded);
    }
    // An overrun drops the last four values decoded: the last quadruple's, or without
    // quadruples the last big values'.
    if (overran) coded.count = std::max(coded.count - 4, 0);

    BandPlan plan;
    build_band_plan(header, g, state.ms_stereo != 0, plan, coded.count);
    static const ValuePlacement place = value_placement();
    const float *pow43 = requantisation_tables().pow43.data();
    if (g.block_type == 2) {
        // The windows of short bands interleave: clear every line, then place the values.
        c.xr.fill(0.0f);
        place(plan, coded, pow43, c.xr.data());
        c.zero_subbands = 0;
    } else {
        // Long bands follow each other from line 0.
        const int32_t placed = place(plan, coded, pow43, c.xr.data());
        std::fill(c.xr.begin() + placed, c.xr.end(), 0.0f);
        c.zero_subbands = (kSpectrumLines - placed) / 18;
    }
    set_bit_position(stream, end);
}

} // namespace sotto::mpeg
