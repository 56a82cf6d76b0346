// Layer I: bit allocation, scale factors and the 12 samples of each subband, then 12
// synthesis calls per output.
#include <cstddef>
#include <array>

#include "codecs/mpeg/bit_window.h"
#include "codecs/mpeg/layer_decoders.h"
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
    // [channel][slot][subband]: each slot is the row the synthesis reads.
    std::array<std::array<std::array<float, kSubbands>, kSlots>, 2> samples{};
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
    std::array<float *, 2> column;  // slot 0 of each output channel's subband, or null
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
                run.column[ch] = &state.samples[ch][0][size_t(sb)];
            }
            continue;
        }
        for (int ch = 0; ch < state.channels; ++ch) {
            const uint32_t a = subband.allocation[size_t(ch)];
            if (a == 0) continue;
            CodedSubband &run = coded[size_t(count++)] = coded_subband(a);
            run.factor[0] = factor_of(a, subband.scalefactor[size_t(ch)]);
            run.column[0] = &state.samples[size_t(ch)][0][size_t(sb)];
        }
    }
    return count;
}

template <bool InGuard>
[[gnu::always_inline]] inline void read_slot(BitWindow &bits, const std::array<CodedSubband, 2 * kSubbands> &coded,
                                             int count, size_t row) {
    for (int i = 0; i < count; ++i) {
        const CodedSubband &run = coded[size_t(i)];
        const double value = double(bits.get<InGuard>(run.bits)) + run.offset;
        run.column[0][row] = float(value * run.factor[0]);
        if (run.column[1] != nullptr) run.column[1][row] = float(value * run.factor[1]);
    }
}

void read_sample_rows(BitStream &stream, Layer1State &state) {
    std::array<CodedSubband, 2 * kSubbands> coded;
    const int count = list_coded_subbands(state, coded);
    BitWindow bits(stream);
    for (int slot = 0; slot < kSlots; ++slot) {
        const size_t row = size_t(slot) * kSubbands;
        // A code takes at most 15 bits.
        if (bits.within_guard(15 * uint32_t(count)))
            read_slot<true>(bits, coded, count, row);
        else
            read_slot<false>(bits, coded, count, row);
    }
}

void feed_mixed(Layer1State &state, SynthesisState &output, int subbands) {
    for (int slot = 0; slot < kSlots; ++slot) {
        auto &row = state.samples[0][size_t(slot)];
        const auto &other = state.samples[1][size_t(slot)];
        for (int k = 0; k < subbands; ++k) row[size_t(k)] = (row[size_t(k)] + other[size_t(k)]) * 0.5f;
        output.input_row = row.data();
        synthesize(output);
    }
}

void feed_channel(Layer1State &state, int channel, SynthesisState &output) {
    for (int slot = 0; slot < kSlots; ++slot) {
        output.input_row = state.samples[size_t(channel)][size_t(slot)].data();
        synthesize(output);
    }
}

void feed_stereo(Layer1State &state, SynthesisState &left, SynthesisState &right) {
    for (int slot = 0; slot < kSlots; ++slot) {
        left.input_row = state.samples[0][size_t(slot)].data();
        right.input_row = state.samples[1][size_t(slot)].data();
        synthesize_stereo(left, right);
    }
}

// Under rate reduction only the lowest 32 >> shift subbands reach the synthesis; the
// rest of each row is cleared so that no stale value from a higher band is filtered.
void clear_unused_subbands(Layer1State &state, int subbands) {
    for (auto &channel : state.samples)
        for (auto &row : channel)
            for (int k = subbands; k < kSubbands; ++k) row[size_t(k)] = 0.0f;
}

void feed_synthesis(Layer1State &state, SynthesisState *left, SynthesisState *right) {
    const SynthesisState *timing = left != nullptr ? left : right;
    if (timing == nullptr) return;
    const int shift = timing->rate_shift < 0 ? 0 : timing->rate_shift > 2 ? 2 : timing->rate_shift;
    const int subbands = kSubbands >> shift;
    if (subbands < kSubbands) clear_unused_subbands(state, subbands);
    if (left != nullptr && left == right) {
        feed_mixed(state, *left, subbands);
        return;
    }
    if (left != nullptr && right != nullptr && state.channels == 2) {
        feed_stereo(state, *left, *right);
        return;
    }
    if (left != nullptr) feed_channel(state, 0, *left);
    if (right != nullptr) feed_channel(state, state.channels == 2 ? 1 : 0, *right);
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
