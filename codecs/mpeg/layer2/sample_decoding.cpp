// The bitstream order of the samples is the same in all 12 granules: subbands upwards,
// channel 0 then channel 1, skipping what has no allocation. So the frame's coded
// subbands are listed once, with their class, output columns and per-part factors, and
// the granule loop only reads codes and scales them.
#include "codecs/mpeg/layer2/sample_decoding.h"

#include <algorithm>

#include "codecs/mpeg/bit_window.h"
#include "codecs/mpeg/cpu_features.h"

namespace sotto::mpeg {
namespace {

// One run of codes in the bitstream: a channel's own subband, or a joint subband
// whose codes serve both channels.
// Filled by start_band and set_factors for each frame, so left uninitialised here.
struct CodedBand {
    uint32_t bits;
    const GroupedValues *group_table;
    int32_t offset;
    // Per part of the frame: the scale factor (grouped) or the scale factor times the
    // class multiplier rounded to a float (ungrouped), for each output channel.
    std::array<std::array<float, 3>, 2> factor;
    std::array<float *, 2> column; // slot 0 of each output channel's subband, or null
};

using CodedBands = std::array<CodedBand, 2 * kLayer2Subbands>;

float *column_of(Layer2State &state, int32_t channel, int32_t subband) {
    return state.samples[size_t(channel)][size_t(subband)].data();
}

void clear_column(float *column) { std::fill_n(column, kLayer2Slots, 0.0f); }

void set_factors(std::array<float, 3> &factor, const QuantClass &quant, const std::array<float, 3> &scalefactor) {
    const bool grouped = quant.group_table != nullptr;
    for (size_t part = 0; part < 3; ++part)
        factor[part] = grouped ? scalefactor[part] : scalefactor[part] * quant.multiplier;
}

// Fills the band in place: building it elsewhere and copying it over costs a stall on
// every band (narrow stores read back by wide loads).
CodedBand &start_band(CodedBand &band, const QuantClass &quant) {
    band.bits = uint32_t(quant.bits);
    band.group_table = quant.group_table;
    band.offset = quant.offset;
    band.column = {nullptr, nullptr};
    return band;
}

// Lists the coded bands in bitstream order and zeroes the columns without samples.
int32_t list_coded_bands(Layer2State &state, CodedBands &bands) {
    int32_t count = 0;
    for (int32_t sb = 0; sb < state.sblimit; ++sb) {
        const Layer2Subband &subband = state.subbands[size_t(sb)];
        if (is_joint_subband(state, sb)) {
            if (subband.allocation[0] == 0) {
                clear_column(column_of(state, 0, sb));
                clear_column(column_of(state, 1, sb));
                continue;
            }
            CodedBand &band = start_band(bands[size_t(count++)], subband.quant[0]);
            for (int32_t ch = 0; ch < 2; ++ch) {
                set_factors(band.factor[size_t(ch)], subband.quant[0], subband.scalefactor[size_t(ch)]);
                band.column[size_t(ch)] = column_of(state, ch, sb);
            }
            continue;
        }
        for (int32_t ch = 0; ch < state.channels; ++ch) {
            if (subband.allocation[size_t(ch)] == 0) {
                clear_column(column_of(state, ch, sb));
                continue;
            }
            CodedBand &band = start_band(bands[size_t(count++)], subband.quant[size_t(ch)]);
            set_factors(band.factor[0], subband.quant[size_t(ch)], subband.scalefactor[size_t(ch)]);
            band.column[0] = column_of(state, ch, sb);
        }
    }
    return count;
}

void store_triple(float *at, float a, float b, float c) {
    at[0] = a;
    at[1] = b;
    at[2] = c;
}

template <bool InGuard>
[[gnu::always_inline]] inline void read_band_granule(BitWindow &bits, const CodedBand &band, size_t part, int32_t row) {
    if (band.group_table != nullptr) {
        // bits is 5, 7 or 10 and the tables hold 2^bits entries
        const GroupedValues &v = band.group_table[bits.get<InGuard>(band.bits)];
        for (size_t ch = 0; ch < 2; ++ch) {
            if (band.column[ch] == nullptr) break;
            const float f = band.factor[ch][part];
            store_triple(band.column[ch] + row, v[0] * f, v[1] * f, v[2] * f);
        }
        return;
    }
    int32_t codes[3];
    if (band.bits <= 10) {
        // All three codes in one read of at most 30 bits.
        const uint32_t three = bits.get<InGuard>(3 * band.bits);
        const uint32_t mask = (1u << band.bits) - 1u;
        codes[0] = int32_t(three >> (2 * band.bits));
        codes[1] = int32_t((three >> band.bits) & mask);
        codes[2] = int32_t(three & mask);
    } else {
        for (int32_t &code : codes) code = int32_t(bits.get<InGuard>(band.bits));
    }
    const float a = float(codes[0] - band.offset);
    const float b = float(codes[1] - band.offset);
    const float c = float(codes[2] - band.offset);
    for (size_t ch = 0; ch < 2; ++ch) {
        if (band.column[ch] == nullptr) break;
        const float step = band.factor[ch][part];
        store_triple(band.column[ch] + row, a * step, b * step, c * step);
    }
}

} // namespace

#if defined(__x86_64__)
SOTTO_TARGET_CLONES("bmi2", "default")
#endif
void read_samples(BitStream &stream, Layer2State &state) {
    CodedBands bands;
    const int32_t count = list_coded_bands(state, bands);
    BitWindow bits(stream);
    for (int32_t granule = 0; granule < kLayer2Granules; ++granule) {
        const size_t part = size_t(granule / 4);
        const int32_t row = 3 * granule;
        // A band's codes take at most 48 bits.
        if (bits.within_guard(48 * uint32_t(count))) {
            for (int32_t i = 0; i < count; ++i) read_band_granule<true>(bits, bands[size_t(i)], part, row);
        } else {
            for (int32_t i = 0; i < count; ++i) read_band_granule<false>(bits, bands[size_t(i)], part, row);
        }
    }
}

} // namespace sotto::mpeg
