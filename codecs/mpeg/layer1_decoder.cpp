// Layer I: bit allocation, scale factors and the 12 samples of each subband, then 12
// synthesis calls per output.
#include <cstddef>
#include <array>

#include "codecs/mpeg/bit_window.h"
#include "codecs/mpeg/layer_decoders.h"
#include "codecs/mpeg/subband_columns.h"
#include "codecs/mpeg/tables/layer1_dequantisation.h"
#include "codecs/mpeg/tables/scale_factor_table.h"
#include "sotto/channels.h"

namespace sotto::mpeg {
namespace {

constexpr int kSubbands = 32;
constexpr int kSlots = 12;
constexpr uint32_t kForbiddenAllocation = 15;
constexpr uint32_t kForbiddenScaleFactor = 63;

struct Layer1Subband {
    std::array<uint32_t, 2> allocation{};
    std::array<float, 2> scalefactor{};
};

struct Layer1State {
    int channels = 2; // 1 in single channel
    int bound = 32;   // first subband sharing allocation and samples
    std::array<Layer1Subband, kSubbands> subbands{};
    // [channel][subband][slot]: the 12 samples of a subband follow each other, as the
    // synthesis transforms all slots at once (subband_columns.h).
    std::array<std::array<std::array<float, kSlots>, kSubbands>, 2> samples{};
    Engine *engine = nullptr;
};

void prepare(const FrameHeader &header, Layer1State &state) {
    state.channels = header.mode == kModeSingleChannel ? 1 : 2;
    state.bound = header.mode == kModeJointStereo ? header.mode_extension * 4 + 4 : kSubbands;
}

uint32_t read_allocation(BitStream &stream, const Layer1State &state) {
    const uint32_t value = get_bits(stream, 4);
    if (value == kForbiddenAllocation) raise_decode_error(state.engine);
    return value;
}

void read_allocations(BitStream &stream, Layer1State &state) {
    for (int sb = 0; sb < kSubbands; ++sb) {
        auto &allocation = state.subbands[size_t(sb)].allocation;
        if (state.channels == 1) {
            allocation = {read_allocation(stream, state), 0};
        } else if (sb < state.bound) {
            allocation[0] = read_allocation(stream, state);
            allocation[1] = read_allocation(stream, state);
        } else {
            allocation[0] = read_allocation(stream, state);
            allocation[1] = allocation[0];
        }
    }
}

float read_scalefactor(BitStream &stream, const Layer1State &state) {
    const uint32_t index = get_bits(stream, 6);
    if (index == kForbiddenScaleFactor) raise_decode_error(state.engine);
    return kScaleFactors[index];
}

void read_scalefactors(BitStream &stream, Layer1State &state) {
    for (auto &subband : state.subbands)
        for (int ch = 0; ch < state.channels; ++ch)
            if (subband.allocation[size_t(ch)] != 0) subband.scalefactor[size_t(ch)] = read_scalefactor(stream, state);
}

// One run of codes in each slot: a channel's own subband, or a joint subband whose code
// serves both channels. Every slot has the same runs in the same order.
struct CodedSubband {
    uint32_t bits;                  // a + 1
    double offset;                  // offset[a]
    std::array<double, 2> factor;   // multiplier[a] times the channel's scale factor
    std::array<float *, 2> column;  // each output channel's subband, or null
};

// A sample is (code + offset) * multiplier * scale factor in double precision, then a
// float. code + offset is an integer below 2^15 and multiplier and scale factor are
// floats, so both products but the last are exact: multiplying by their product, which
// is exact too, rounds the same single time.
double factor_of(uint32_t allocation, float scalefactor) {
    return double(kLayer1Multiplier[allocation]) * double(scalefactor);
}

CodedSubband coded_subband(uint32_t allocation) {
    return {allocation + 1, double(kLayer1Offset[allocation]), {0.0, 0.0}, {nullptr, nullptr}};
}

// The runs in bitstream order: subbands upwards, channel 0 before channel 1, only those
// with an allocation (the others keep their zero samples).
int list_coded_subbands(Layer1State &state, std::array<CodedSubband, 2 * kSubbands> &coded) {
    int count = 0;
    for (int sb = 0; sb < kSubbands; ++sb) {
        const Layer1Subband &subband = state.subbands[size_t(sb)];
        if (sb >= state.bound) {
            const uint32_t a = subband.allocation[0];
            if (a == 0) continue;
            CodedSubband &run = coded[size_t(count++)] = coded_subband(a);
            for (size_t ch = 0; ch < 2; ++ch) {
                run.factor[ch] = factor_of(a, subband.scalefactor[ch]);
                run.column[ch] = state.samples[ch][size_t(sb)].data();
            }
            continue;
        }
        for (int ch = 0; ch < state.channels; ++ch) {
            const uint32_t a = subband.allocation[size_t(ch)];
            if (a == 0) continue;
            CodedSubband &run = coded[size_t(count++)] = coded_subband(a);
            run.factor[0] = factor_of(a, subband.scalefactor[size_t(ch)]);
            run.column[0] = state.samples[size_t(ch)][size_t(sb)].data();
        }
    }
    return count;
}

template <bool InGuard>
[[gnu::always_inline]] inline void read_slot(BitWindow &bits, const std::array<CodedSubband, 2 * kSubbands> &coded,
                                             int count, size_t slot) {
    for (int i = 0; i < count; ++i) {
        const CodedSubband &run = coded[size_t(i)];
        const double value = double(bits.get<InGuard>(run.bits)) + run.offset;
        run.column[0][slot] = float(value * run.factor[0]);
        if (run.column[1] != nullptr) run.column[1][slot] = float(value * run.factor[1]);
    }
}

void read_sample_rows(BitStream &stream, Layer1State &state) {
    std::array<CodedSubband, 2 * kSubbands> coded;
    const int count = list_coded_subbands(state, coded);
    BitWindow bits(stream);
    for (size_t slot = 0; slot < kSlots; ++slot) {
        // A code takes at most 15 bits.
        if (bits.within_guard(15 * uint32_t(count)))
            read_slot<true>(bits, coded, count, slot);
        else
            read_slot<false>(bits, coded, count, slot);
    }
}

// Under rate reduction only the lowest 32 >> shift subbands reach the synthesis; the
// others are cleared so that no stale value from a higher band is filtered.
void feed_synthesis(Layer1State &state, SynthesisState *left, SynthesisState *right) {
    const SynthesisState *timing = left != nullptr ? left : right;
    if (timing == nullptr) return;
    const int shift = timing->rate_shift < 0 ? 0 : timing->rate_shift > 2 ? 2 : timing->rate_shift;
    for (auto &channel : state.samples)
        for (size_t sb = size_t(kSubbands >> shift); sb < kSubbands; ++sb) channel[sb].fill(0.0f);
    const SubbandColumns columns{{state.samples[0][0].data(), state.samples[1][0].data()}, kSlots, kSlots,
                                 state.channels};
    synthesize_columns(columns, left, right);
}

} // namespace

void decode_layer1(BitStream &stream, MpegFrame &frame, SynthesisState *left, SynthesisState *right) {
    Layer1State state;
    state.engine = frame.engine;
    prepare(frame.header, state);
    read_allocations(stream, state);
    read_scalefactors(stream, state);
    read_sample_rows(stream, state);
    feed_synthesis(state, left, right);
}

} // namespace sotto::mpeg
