// Layer I: bit allocation, scale factors and the 12 samples of each subband, then 12
// synthesis calls per output.
#include <cstddef>
#include <array>

#include "codecs/mpeg/bits/bit_fields.h"
#include "codecs/mpeg/bits/bit_window.h"
#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/layer_decoders.h"
#include "codecs/mpeg/synthesis/subband_columns.h"
#include "codecs/mpeg/tables/layer1_dequantisation.h"
#include "codecs/mpeg/tables/scale_factor_table.h"
#include "sotto/channels.h"

namespace sotto::mpeg {
namespace {

constexpr int kSubbands = 32;
constexpr int kSlots = 12;
constexpr uint32_t kForbiddenAllocation = 15;
constexpr uint32_t kForbiddenScaleFactor = 63;

// Left uninitialised: each frame writes every allocation and the scale factors of the
// coded channels, the only ones it reads.
struct Layer1Subband {
    std::array<uint32_t, 2> allocation;
    std::array<float, 2> scalefactor;
};

struct Layer1State {
    int channels = 2; // 1 in single channel
    int bound = 32;   // first subband sharing allocation and samples
    std::array<Layer1Subband, kSubbands> subbands;
    // [subband][channel][slot]: the 12 samples of a subband follow each other, and the
    // two channels' follow each other, as the synthesis transforms them all at once
    // (subband_columns.h).
    // Only the columns of coded subbands are written, the others cleared (list_coded_subbands).
    std::array<std::array<std::array<float, kSlots>, 2>, kSubbands> samples;
    Engine *engine = nullptr;
};

void prepare(const FrameHeader &header, Layer1State &state) {
    state.channels = header.mode == kModeSingleChannel ? 1 : 2;
    state.bound = header.mode == kModeJointStereo ? header.mode_extension * 4 + 4 : kSubbands;
}

uint32_t read_allocation(BitWindow &bits, const Layer1State &state) {
    const uint32_t value = bits.get(4);
    if (value == kForbiddenAllocation) raise_decode_error(state.engine);
    return value;
}

void read_allocations(BitStream &stream, Layer1State &state) {
    BitWindow bits(stream);
    for (int sb = 0; sb < kSubbands; ++sb) {
        auto &allocation = state.subbands[size_t(sb)].allocation;
        if (state.channels == 1) {
            allocation = {read_allocation(bits, state), 0};
        } else if (sb < state.bound) {
            allocation[0] = read_allocation(bits, state);
            allocation[1] = read_allocation(bits, state);
        } else {
            allocation[0] = read_allocation(bits, state);
            allocation[1] = allocation[0];
        }
    }
}

float read_scalefactor(BitWindow &bits, const Layer1State &state) {
    const uint32_t index = bits.get(6);
    if (index == kForbiddenScaleFactor) raise_decode_error(state.engine);
    return kScaleFactors[index];
}

void read_scalefactors(BitStream &stream, Layer1State &state) {
    BitWindow bits(stream);
    for (auto &subband : state.subbands)
        for (int ch = 0; ch < state.channels; ++ch)
            if (subband.allocation[size_t(ch)] != 0) subband.scalefactor[size_t(ch)] = read_scalefactor(bits, state);
}

// One run of codes in each slot: a channel's own subband, or a joint subband whose code
// serves both channels. Every slot has the same runs in the same order, so a run's code
// sits at the same offset in every slot.
struct CodedSubband {
    uint32_t position;             // of its code in slot 0
    uint32_t bits;                 // a + 1
    double offset;                 // offset[a]
    std::array<double, 2> factor;  // multiplier[a] times the channel's scale factor
    std::array<float *, 2> column; // each output channel's subband, or null
};

struct CodedSubbands {
    std::array<CodedSubband, 2 * kSubbands> runs;
    int count = 0;
    uint32_t slot_bits = 0;
};

// A sample is (code + offset) * multiplier * scale factor in double precision, then a
// float. code + offset is an integer below 2^15 and multiplier and scale factor are
// floats, so both products but the last are exact: multiplying by their product, which
// is exact too, rounds the same single time.
double factor_of(uint32_t allocation, float scalefactor) {
    return double(kLayer1Multiplier[allocation]) * double(scalefactor);
}

CodedSubband &add_run(CodedSubbands &coded, uint32_t allocation) {
    CodedSubband &run = coded.runs[size_t(coded.count++)];
    run = {coded.slot_bits, allocation + 1, double(kLayer1Offset[allocation]), {0.0, 0.0}, {nullptr, nullptr}};
    coded.slot_bits += run.bits;
    return run;
}

// The runs in bitstream order: subbands upwards, channel 0 before channel 1, only those
// with an allocation; the columns of the others are cleared.
void list_coded_subbands(Layer1State &state, CodedSubbands &coded) {
    for (int sb = 0; sb < kSubbands; ++sb) {
        const Layer1Subband &subband = state.subbands[size_t(sb)];
        if (sb >= state.bound) {
            const uint32_t a = subband.allocation[0];
            if (a == 0) {
                for (auto &column : state.samples[size_t(sb)]) column.fill(0.0f);
                continue;
            }
            CodedSubband &run = add_run(coded, a);
            for (size_t ch = 0; ch < 2; ++ch) {
                run.factor[ch] = factor_of(a, subband.scalefactor[ch]);
                run.column[ch] = state.samples[size_t(sb)][ch].data();
            }
            continue;
        }
        for (int ch = 0; ch < state.channels; ++ch) {
            const uint32_t a = subband.allocation[size_t(ch)];
            if (a == 0) {
                state.samples[size_t(sb)][size_t(ch)].fill(0.0f);
                continue;
            }
            CodedSubband &run = add_run(coded, a);
            run.factor[0] = factor_of(a, subband.scalefactor[size_t(ch)]);
            run.column[0] = state.samples[size_t(sb)][size_t(ch)].data();
        }
    }
}

// The 12 samples of one run, read by position.
template <bool Joint, bool InGuard>
[[gnu::always_inline]] inline void read_run(const BitFields &fields, const CodedSubband &run, uint32_t position,
                                            uint32_t slot_bits) {
    int32_t codes[kSlots];
    for (size_t slot = 0; slot < kSlots; ++slot, position += slot_bits)
        codes[slot] = int32_t(fields.at<InGuard>(position, run.bits));
    // Then the arithmetic of all 12 at once, which vectorises.
    for (size_t slot = 0; slot < kSlots; ++slot) {
        const double value = double(codes[slot]) + run.offset;
        run.column[0][slot] = float(value * run.factor[0]);
        if constexpr (Joint) run.column[1][slot] = float(value * run.factor[1]);
    }
}

template <bool InGuard>
[[gnu::always_inline]] inline void read_runs(const BitFields &fields, const CodedSubbands &coded, uint32_t start) {
    for (int i = 0; i < coded.count; ++i) {
        const CodedSubband &run = coded.runs[size_t(i)];
        if (run.column[1] != nullptr)
            read_run<true, InGuard>(fields, run, start + run.position, coded.slot_bits);
        else
            read_run<false, InGuard>(fields, run, start + run.position, coded.slot_bits);
    }
}

#if defined(__x86_64__)
SOTTO_TARGET_CLONES("arch=x86-64-v3", "bmi2", "default")
#endif
void read_sample_columns(BitStream &stream, Layer1State &state) {
    CodedSubbands coded;
    list_coded_subbands(state, coded);
    read_fields(
        stream, kSlots * coded.slot_bits,
        [&](const BitFields &fields, uint32_t start, auto in_guard)
            __attribute__((always_inline)) { read_runs<in_guard>(fields, coded, start); });
}

// Under rate reduction only the lowest 32 >> shift subbands reach the synthesis; the
// others are cleared so that no stale value from a higher band is filtered.
void feed_synthesis(Layer1State &state, SynthesisState *left, SynthesisState *right) {
    const SynthesisState *timing = left != nullptr ? left : right;
    if (timing == nullptr) return;
    const int shift = timing->rate_shift < 0 ? 0 : timing->rate_shift > 2 ? 2 : timing->rate_shift;
    for (size_t sb = size_t(kSubbands >> shift); sb < kSubbands; ++sb)
        for (auto &channel : state.samples[sb]) channel.fill(0.0f);
    const SubbandColumns columns{
        {state.samples[0][0].data(), state.samples[0][1].data()}, 2 * kSlots, kSlots, state.channels};
    synthesize_columns(columns, left, right);
}

} // namespace

void decode_layer1(BitStream &stream, MpegFrame &frame, SynthesisState *left, SynthesisState *right) {
    Layer1State state;
    state.engine = frame.engine;
    prepare(frame.header, state);
    read_allocations(stream, state);
    read_scalefactors(stream, state);
    read_sample_columns(stream, state);
    feed_synthesis(state, left, right);
}

} // namespace sotto::mpeg
