// The 12 granules of a Layer II frame share one layout: the coded subbands upwards,
// channel 0 then channel 1, each taking the same number of bits in every granule. So the
// frame's coded bands are listed once, with the position of their codes in the first
// granule, and then each band reads its 12 granules by position (BitFields) and fills its
// columns, with the code for its kind of band chosen once per band instead of per code.
#include "codecs/mpeg/layer2/sample_decoding.h"

#include <cstring>

#include "codecs/mpeg/bits/bit_fields.h"
#include "codecs/mpeg/cpu_features.h"

namespace sotto::mpeg {
namespace {

enum class BandKind {
    Grouped,     // one code for three samples
    PackedPlain, // three codes of at most 10 bits, read as one field
    WidePlain,   // three codes of 11 to 16 bits
};

// One run of codes in a granule: a channel's own subband, or a joint subband whose codes
// serve both channels. Filled by list_coded_bands for each frame.
struct CodedBand {
    uint32_t position; // of its codes in granule 0
    uint32_t bits;     // per code
    BandKind kind;
    int32_t outputs; // 1, or 2 for a joint subband
    const GroupedValues *group_table;
    int32_t offset;
    // Per part of the frame: the scale factor (grouped) or the scale factor times the
    // class multiplier rounded to a float (plain), for each output channel.
    std::array<std::array<float, 3>, 2> factor;
    std::array<float *, 2> column;
};

struct BandList {
    std::array<CodedBand, 2 * kLayer2Subbands> bands;
    int32_t count = 0;
    uint32_t granule_bits = 0;
};

Layer2Column &column_of(Layer2State &state, int32_t channel, int32_t subband) {
    return state.samples[size_t(channel)][size_t(subband)];
}

void set_factors(std::array<float, 3> &factor, const QuantClass &quant, const std::array<float, 3> &scalefactor) {
    // Times 1 leaves a grouped band's scale factors as they are, without a branch.
    const float multiplier = quant.group_table != nullptr ? 1.0f : quant.multiplier;
    for (size_t part = 0; part < 3; ++part) factor[part] = scalefactor[part] * multiplier;
}

BandKind kind_of(const QuantClass &quant) {
    if (quant.group_table != nullptr) return BandKind::Grouped;
    return quant.bits <= 10 ? BandKind::PackedPlain : BandKind::WidePlain;
}

// Fills the band in place: building it elsewhere and copying it over costs a stall on
// every band (narrow stores read back by wide loads).
CodedBand &start_band(BandList &list, const QuantClass &quant, int32_t outputs) {
    CodedBand &band = list.bands[size_t(list.count++)];
    band.position = list.granule_bits;
    band.bits = uint32_t(quant.bits);
    band.kind = kind_of(quant);
    band.outputs = outputs;
    band.group_table = quant.group_table;
    band.offset = quant.offset;
    list.granule_bits += band.kind == BandKind::Grouped ? band.bits : 3 * band.bits;
    return band;
}

// Lists the coded bands in bitstream order and zeroes the columns without samples.
void list_coded_bands(Layer2State &state, BandList &list) {
    for (int32_t sb = 0; sb < state.sblimit; ++sb) {
        const Layer2Subband &subband = state.subbands[size_t(sb)];
        if (is_joint_subband(state, sb)) {
            if (subband.allocation[0] == 0) {
                clear_column(column_of(state, 0, sb));
                clear_column(column_of(state, 1, sb));
                continue;
            }
            CodedBand &band = start_band(list, subband.quant[0], 2);
            for (int32_t ch = 0; ch < 2; ++ch) {
                set_factors(band.factor[size_t(ch)], subband.quant[0], subband.scalefactor[size_t(ch)]);
                band.column[size_t(ch)] = column_of(state, ch, sb).data();
            }
            continue;
        }
        for (int32_t ch = 0; ch < state.channels; ++ch) {
            if (subband.allocation[size_t(ch)] == 0) {
                clear_column(column_of(state, ch, sb));
                continue;
            }
            CodedBand &band = start_band(list, subband.quant[size_t(ch)], 1);
            set_factors(band.factor[0], subband.quant[size_t(ch)], subband.scalefactor[size_t(ch)]);
            band.column[0] = column_of(state, ch, sb).data();
        }
    }
}

using Lanes = float __attribute__((vector_size(16)));
using Codes = int32_t __attribute__((vector_size(16)));

// One band's output: its columns and factors held apart from the band record, so that
// the compiler knows the sample stores cannot change the factors.
template <int32_t Outputs> struct BandOutput {
    float *__restrict column[Outputs];
    float factor[Outputs][3];

    explicit BandOutput(const CodedBand &band) {
        for (size_t ch = 0; ch < size_t(Outputs); ++ch) {
            column[ch] = band.column[ch];
            for (size_t part = 0; part < 3; ++part) factor[ch][part] = band.factor[ch][part];
        }
    }

    // The three samples of a granule (lanes 0..2), times each output channel's factor
    // for the part, stored as four: the fourth lands on the next granule's first slot,
    // which that granule writes later, or on the room after the column.
    [[gnu::always_inline]] void store(size_t granule, Lanes values) const {
        const size_t part = granule / 4;
        for (size_t ch = 0; ch < size_t(Outputs); ++ch) {
            const Lanes scaled = values * factor[ch][part];
            std::memcpy(column[ch] + 3 * granule, &scaled, sizeof scaled);
        }
    }
};

template <BandKind Kind, int32_t Outputs, bool InGuard>
[[gnu::always_inline]] inline void read_band(const BitFields &fields, const CodedBand &band, uint32_t start,
                                             uint32_t granule_bits) {
    const BandOutput<Outputs> output(band);
    const uint32_t bits = band.bits;
    const GroupedValues *const group_table = band.group_table;
    const int32_t offset = band.offset;
    const Codes mask = Codes{} + int32_t((1u << bits) - 1u);
    const Codes packed_shifts = {int32_t(2 * bits), int32_t(bits), 0, 0};
    uint32_t position = start + band.position;
#pragma GCC unroll 4
    for (size_t granule = 0; granule < size_t(kLayer2Granules); ++granule, position += granule_bits) {
        if constexpr (Kind == BandKind::Grouped) {
            // bits is 5, 7 or 10 and the tables hold 2^bits entries
            const GroupedValues &v = group_table[fields.at<InGuard>(position, bits)];
            output.store(granule, Lanes{v[0], v[1], v[2], 0.0f});
        } else {
            // Codes of at most 16 bits, or three of them in at most 30: non-negative as
            // int32_t, and code - offset is exact there and in a float.
            Codes codes{};
            if constexpr (Kind == BandKind::PackedPlain)
                codes = ((Codes{} + int32_t(fields.at<InGuard>(position, 3 * bits))) >> packed_shifts) & mask;
            else
                for (uint32_t i = 0; i < 3; ++i) codes[i] = int32_t(fields.at<InGuard>(position + i * bits, bits));
            output.store(granule, __builtin_convertvector(codes - offset, Lanes));
        }
    }
}

template <BandKind Kind, bool InGuard>
[[gnu::always_inline]] inline void read_band_of_kind(const BitFields &fields, const CodedBand &band, uint32_t start,
                                                     uint32_t granule_bits) {
    if (band.outputs == 2)
        read_band<Kind, 2, InGuard>(fields, band, start, granule_bits);
    else
        read_band<Kind, 1, InGuard>(fields, band, start, granule_bits);
}

template <bool InGuard>
[[gnu::always_inline]] inline void read_bands(const BitFields &fields, const BandList &list, uint32_t start) {
    for (int32_t i = 0; i < list.count; ++i) {
        const CodedBand &band = list.bands[size_t(i)];
        switch (band.kind) {
        case BandKind::Grouped:
            read_band_of_kind<BandKind::Grouped, InGuard>(fields, band, start, list.granule_bits);
            break;
        case BandKind::PackedPlain:
            read_band_of_kind<BandKind::PackedPlain, InGuard>(fields, band, start, list.granule_bits);
            break;
        case BandKind::WidePlain:
            read_band_of_kind<BandKind::WidePlain, InGuard>(fields, band, start, list.granule_bits);
            break;
        }
    }
}

} // namespace

#if defined(__x86_64__)
SOTTO_TARGET_CLONES("arch=x86-64-v3", "bmi2", "default")
#endif
void read_samples(BitStream &stream, Layer2State &state) {
    BandList list;
    list_coded_bands(state, list);
    read_fields(
        stream, uint32_t(kLayer2Granules) * list.granule_bits,
        [&](const BitFields &fields, uint32_t start, auto in_guard)
            __attribute__((always_inline)) { read_bands<in_guard>(fields, list, start); });
}

} // namespace sotto::mpeg
