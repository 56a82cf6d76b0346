#include "codecs/mpeg/layer3/huffman_decoding.h"

#include <algorithm>
#include <array>
#include <bit>

#include "codecs/mpeg/bit_window.h"
#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/layer3/band_plan.h"
#include "codecs/mpeg/layer3/huffman_reader.h"
#include "codecs/mpeg/tables/huffman_trees.h"
#include "codecs/mpeg/tables/quadruple_values.h"
#include "codecs/mpeg/tables/requantisation_tables.h"

namespace sotto::mpeg {

namespace {

// Writes requantised values band after band in the order of a BandPlan.
class SpectrumWriter {
public:
    SpectrumWriter(const BandPlan &plan, float *xr, const float *pow43)
        : first_(plan.bands.data()), band_(plan.bands.data()), end_(plan.bands.data() + plan.count), xr_(xr),
          pow43_(pow43) {
        load_band();
    }

    int32_t position() const { return position_; }
    int32_t pairs_left() const { return pairs_left_; }
    bool unit_step() const { return step_ == 1; }

    void enter_band_if_done() {
        if (pairs_left_ == 0) {
            ++band_;
            load_band();
        }
    }

    void use_pairs(int32_t pairs) { pairs_left_ -= pairs; }

    // A big value: escape extension, then the sign.
    template <bool InGuard, bool UnitStep>
    void store_big(int32_t magnitude, uint32_t linbits, BitWindow &bits) {
        if (magnitude == 0) {
            store<UnitStep>(0.0f);
            return;
        }
        if (magnitude == 15 && linbits != 0) magnitude += int32_t(bits.get<InGuard>(linbits));
        const uint32_t sign = bits.get<InGuard>(1);
        store<UnitStep>(pow43_[magnitude] * signed_scale_[sign]);
    }

    // One pair of big values. Without escapes the code and both signs fit in one
    // 32-bit look-ahead (codes are at most 19 bits), so the signs need no extra read.
    // Only tables with escape bits (`Escapes`) can have them. `UnitStep`: the band's
    // lines are consecutive (long blocks).
    template <bool Escapes, bool InGuard, bool UnitStep>
    void decode_pair(const HuffmanTable &table, BitWindow &bits) {
        const uint32_t window = bits.peek32<InGuard>();
        const HuffmanCode code = decode_huffman_code(table, window);
        const int32_t x = code.leaf >> 4, y = code.leaf & 15;
        if (Escapes && (x == 15 || y == 15)) {
            bits.skip(code.length);
            store_big<InGuard, UnitStep>(x, table.linbits, bits);
            store_big<InGuard, UnitStep>(y, table.linbits, bits);
            return;
        }
        // The signs' positions, but not the bits taken, wait for the values.
        uint32_t used = code.length;
        store_signed<UnitStep>(x, window, used);
        store_signed<UnitStep>(y, window, used);
        bits.skip(code.signed_length);
    }

    // A quadruple value, magnitude 0 or 1, and its sign: the band's scale or +0 chosen
    // by a mask, as scale * 1 and scale * 0 would give (the scale is positive).
    template <bool UnitStep>
    void store_small(uint32_t magnitude, uint32_t negative) {
        const uint32_t value = std::bit_cast<uint32_t>(signed_scale_[0]) & (0u - magnitude);
        store<UnitStep>(std::bit_cast<float>(value ^ (negative << 31)));
    }

    // Clears the lines of the last four values stored, walking back through the bands
    // (short blocks: the lines are not consecutive).
    void clear_last_four() {
        const BandStep *band = band_;
        int32_t stored = (position_ - band->position) / band->step;
        for (int32_t cleared = 0; cleared < 4; ++cleared) {
            while (stored == 0) {
                if (band == first_) return;
                --band;
                stored = 2 * band->pairs;
            }
            --stored;
            xr_[band->position + stored * band->step] = 0.0f;
        }
    }

    // Consecutive lines (long blocks): moves back over the last four values instead.
    void rewind_four() { position_ = std::max(position_ - 4, 0); }

    // Zeroes what is left of the current band and of every later band.
    void zero_remaining_bands() {
        while (true) {
            for (int32_t i = 0; i < 2 * pairs_left_; ++i, position_ += step_) xr_[position_] = 0.0f;
            pairs_left_ = 0;
            if (band_ + 1 >= end_) return;
            ++band_;
            load_band();
        }
    }

private:
    void load_band() {
        position_ = band_->position;
        step_ = band_->step;
        pairs_left_ = band_->pairs;
        signed_scale_[0] = band_->scale;
        signed_scale_[1] = -band_->scale;
    }

    // The requantised value of a magnitude below 16; a non-zero magnitude takes the next
    // look-ahead bit as its sign (magnitude 0 gives +0). Without branches: which
    // magnitudes are zero is close to random.
    template <bool UnitStep>
    void store_signed(int32_t magnitude, uint32_t window, uint32_t &used) {
        const uint32_t nonzero = magnitude != 0 ? 1u : 0u;
        const uint32_t sign = ((window << used) >> 31) & nonzero;
        used += nonzero;
        store<UnitStep>(pow43_[magnitude] * signed_scale_[sign]);
    }

    template <bool UnitStep>
    void store(float value) {
        xr_[position_] = value;
        position_ += UnitStep ? 1 : step_;
    }

    const BandStep *first_;
    const BandStep *band_;
    const BandStep *end_;
    float *xr_;
    const float *pow43_;
    int32_t position_ = 0;
    int32_t step_ = 1;
    int32_t pairs_left_ = 0;
    // The band's scale and its negation: a negative value is its magnitude's power times
    // the negated scale, which is exactly the negated product.
    std::array<float, 2> signed_scale_{};
};

struct Regions {
    std::array<int32_t, 3> lines;
};

Regions region_lengths(const GranuleInfo &g) {
    int32_t b = 2 * g.big_values;
    if (b <= g.region1_start) return {{b, 0, 0}};
    if (b <= g.region2_start) return {{g.region1_start, b - g.region1_start, 0}};
    return {{g.region1_start, g.region2_start - g.region1_start, b - g.region2_start}};
}

template <bool Escapes>
[[gnu::always_inline]] inline void decode_region(const HuffmanTable &table, int32_t pairs, SpectrumWriter &out,
                                                 BitWindow &bits) {
    while (pairs > 0) {
        out.enter_band_if_done();
        int32_t chunk = std::min(pairs, out.pairs_left());
        pairs -= chunk;
        out.use_pairs(chunk);
        // A pair takes at most 47 bits with escapes and 21 without.
        if (bits.within_guard(uint32_t(chunk) * (Escapes ? 47 : 21))) {
            if (out.unit_step())
                for (int32_t i = 0; i < chunk; ++i) out.decode_pair<Escapes, true, true>(table, bits);
            else
                for (int32_t i = 0; i < chunk; ++i) out.decode_pair<Escapes, true, false>(table, bits);
        } else {
            for (int32_t i = 0; i < chunk; ++i) out.decode_pair<Escapes, false, false>(table, bits);
        }
    }
}

[[gnu::always_inline]] inline void decode_big_values(const GranuleInfo &g, SpectrumWriter &out, BitWindow &bits) {
    Regions regions = region_lengths(g);
    for (size_t r = 0; r < 3; ++r) {
        const HuffmanTable table = huffman_table(g.table_select[r]);
        const int32_t pairs = regions.lines[r] / 2;
        if (table.linbits != 0)
            decode_region<true>(table, pairs, out, bits);
        else
            decode_region<false>(table, pairs, out, bits);
    }
}

// The quadruples of a granule as read, before they are placed in the bands: two entries
// of four bits each, the two value pairs (kQuadrupleValues).
struct QuadrupleCodes {
    std::array<uint8_t, kSpectrumLines / 2> pairs;
    int32_t count = 0;
    bool overran = false; // the last quadruple (or the big values) ended past the data
};

template <bool InGuard>
[[gnu::always_inline]] inline void read_quadruple_run(const HuffmanTable &table, int32_t quadruples, BitWindow &bits,
                                                      uint32_t end, QuadrupleCodes &codes) {
    int32_t budget = int32_t(end - bits.position());
    int32_t n = 0;
    for (; n < quadruples && budget > 0; ++n) {
        // The code (at most 6 bits) and up to four signs fit one look-ahead.
        const uint32_t window = bits.peek32<InGuard>();
        const HuffmanCode code = decode_huffman_code(table, window);
        const uint32_t values = kQuadrupleValues[uint32_t(code.leaf) | ((window << code.length) >> 28) << 4];
        codes.pairs[size_t(2 * n)] = uint8_t(values & 15);
        codes.pairs[size_t(2 * n + 1)] = uint8_t(values >> 4);
        bits.skip(code.signed_length);
        budget = int32_t(end - bits.position());
    }
    codes.count = n;
    codes.overran = budget < 0;
}

[[gnu::always_inline]] inline void read_quadruples(const GranuleInfo &g, BitWindow &bits, uint32_t end, QuadrupleCodes &codes) {
    const HuffmanTable table = huffman_table(kCount1TableA + g.count1table_select);
    const int32_t quadruples = (kSpectrumLines - 2 * g.big_values) / 4;
    // A quadruple takes at most 10 bits.
    if (bits.within_guard(uint32_t(quadruples) * 10))
        read_quadruple_run<true>(table, quadruples, bits, end, codes);
    else
        read_quadruple_run<false>(table, quadruples, bits, end, codes);
}

// The values of the first `count` quadruples, band after band.
template <bool UnitStep>
[[gnu::always_inline]] inline void store_quadruples(const QuadrupleCodes &codes, int32_t count, SpectrumWriter &out) {
    const int32_t pairs = 2 * count;
    for (int32_t first = 0; first < pairs;) {
        out.enter_band_if_done();
        const int32_t run = std::min(pairs - first, out.pairs_left());
        out.use_pairs(run);
        for (int32_t p = first; p < first + run; ++p) {
            const uint32_t values = codes.pairs[size_t(p)];
            out.store_small<UnitStep>(values & 1, (values >> 1) & 1);
            out.store_small<UnitStep>((values >> 2) & 1, values >> 3);
        }
        first += run;
    }
}

} // namespace

// A BMI2 clone (the region loops are inlined into it): the bit window and the sign bits
// shift by register counts on every value.
#if defined(__x86_64__)
SOTTO_TARGET_CLONES("bmi2", "default")
#endif
void decode_spectrum(BitStream &stream, const FrameHeader &header, Layer3State &state, int32_t granule,
                     int32_t channel, uint32_t part2_start) {
    const GranuleInfo &g = state.granules[size_t(granule)][size_t(channel)];
    Layer3Channel &c = state.channels[size_t(channel)];
    const uint32_t end = part2_start + uint32_t(g.part2_3_length);

    BandPlan plan;
    build_band_plan(header, g, state.ms_stereo != 0, plan);
    SpectrumWriter out(plan, c.xr.data(), requantisation_tables().pow43.data());
    QuadrupleCodes quadruples;
    {
        BitWindow bits(stream);
        decode_big_values(g, out, bits);
        read_quadruples(g, bits, end, quadruples);
    }
    // An overrun drops the last four values decoded: the last quadruple's, or without
    // quadruples the last big values'.
    int32_t count = quadruples.count;
    const bool drop_big_values = quadruples.overran && count == 0;
    if (quadruples.overran && count > 0) --count;

    if (g.block_type == 2) {
        store_quadruples<false>(quadruples, count, out);
        if (drop_big_values) out.clear_last_four();
        out.zero_remaining_bands();
        c.zero_subbands = 0;
    } else {
        store_quadruples<true>(quadruples, count, out);
        if (drop_big_values) out.rewind_four();
        int32_t position = out.position();
        std::fill(c.xr.begin() + position, c.xr.end(), 0.0f);
        c.zero_subbands = (kSpectrumLines - position) / 18;
    }
    set_bit_position(stream, end);
}

} // namespace sotto::mpeg
