#include "codecs/mpeg/layer2/sample_decoding.h"

namespace sotto::mpeg {
namespace {

// Where the three samples of one granule of one subband and channel go: consecutive
// slot rows, the same column.
struct Triple {
    float *first;
    void set(float a, float b, float c) const {
        first[0] = a;
        first[kLayer2Subbands] = b;
        first[2 * kLayer2Subbands] = c;
    }
};

Triple triple_at(Layer2State &state, int32_t channel, int32_t slot, int32_t subband) {
    return {&state.samples[size_t(channel)][size_t(slot)][size_t(subband)]};
}

// One channel's own codes: one grouped code or three plain ones.
void read_triple(BitStream &stream, const QuantClass &quant, float scale, Triple out) {
    const uint32_t bits = uint32_t(quant.bits);
    if (quant.group_table != nullptr) {
        // bits is 5, 7 or 10 and the tables hold 2^bits entries
        const GroupedValues &v = quant.group_table[get_bits(stream, bits)];
        out.set(v[0] * scale, v[1] * scale, v[2] * scale);
        return;
    }
    const float step = scale * quant.multiplier;
    const float a = float(int32_t(get_bits(stream, bits)) - quant.offset);
    const float b = float(int32_t(get_bits(stream, bits)) - quant.offset);
    const float c = float(int32_t(get_bits(stream, bits)) - quant.offset);
    out.set(a * step, b * step, c * step);
}

// A jointly coded subband: one set of codes, scaled by each channel's own factor.
void read_joint_triple(BitStream &stream, const QuantClass &quant, float scale0, float scale1,
                       Triple out0, Triple out1) {
    const uint32_t bits = uint32_t(quant.bits);
    if (quant.group_table != nullptr) {
        const GroupedValues &v = quant.group_table[get_bits(stream, bits)];
        out0.set(v[0] * scale0, v[1] * scale0, v[2] * scale0);
        out1.set(v[0] * scale1, v[1] * scale1, v[2] * scale1);
        return;
    }
    const float step0 = scale0 * quant.multiplier;
    const float step1 = scale1 * quant.multiplier;
    const float a = float(int32_t(get_bits(stream, bits)) - quant.offset);
    const float b = float(int32_t(get_bits(stream, bits)) - quant.offset);
    const float c = float(int32_t(get_bits(stream, bits)) - quant.offset);
    out0.set(a * step0, b * step0, c * step0);
    out1.set(a * step1, b * step1, c * step1);
}

void read_granule(BitStream &stream, Layer2State &state, int32_t granule) {
    const int32_t slot = 3 * granule;
    const size_t part = size_t(granule / 4);
    for (int32_t sb = 0; sb < state.sblimit; ++sb) {
        const Layer2Subband &band = state.subbands[size_t(sb)];
        if (is_joint_subband(state, sb)) {
            Triple out0 = triple_at(state, 0, slot, sb), out1 = triple_at(state, 1, slot, sb);
            if (band.allocation[0] == 0) {
                out0.set(0.0f, 0.0f, 0.0f);
                out1.set(0.0f, 0.0f, 0.0f);
            } else {
                read_joint_triple(stream, band.quant[0], band.scalefactor[0][part],
                                  band.scalefactor[1][part], out0, out1);
            }
            continue;
        }
        for (int32_t ch = 0; ch < state.channels; ++ch) {
            Triple out = triple_at(state, ch, slot, sb);
            if (band.allocation[size_t(ch)] == 0)
                out.set(0.0f, 0.0f, 0.0f);
            else
                read_triple(stream, band.quant[size_t(ch)], band.scalefactor[size_t(ch)][part], out);
        }
    }
}

} // namespace

void read_samples(BitStream &stream, Layer2State &state) {
    for (int32_t granule = 0; granule < kLayer2Granules; ++granule) read_granule(stream, state, granule);
}

} // namespace sotto::mpeg
