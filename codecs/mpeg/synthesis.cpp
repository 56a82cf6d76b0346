// One synthesis call: matrixing into the two history rings, windowing of the current
// ring, conversion to 16-bit PCM.
//
// The history of the filter bank is kept as two buffers of 17 rows by 16 columns, stored
// column by column (row r of column k at 17 k + r). A call at ring position p stores the
// matrixing values V[0..16] in column p of the current buffer and V[32..48] in column p
// of the other one, each a contiguous run; the window then runs over the current buffer
// only (synthesis_windowing.h).
#include "codecs/mpeg/synthesis.h"

#include <algorithm>
#include <cstddef>

#include <cstring>

#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/dct32.h"
#include "codecs/mpeg/synthesis_windowing.h"

namespace sotto::mpeg {
namespace {

constexpr int kColumns = 16;

void apply_gain_row(SynthesisState &state) {
    if (state.gain_row == nullptr) return;
    for (int k = 0; k < 32; ++k) state.input_row[k] *= state.gain_row[k];
}

double *other_buffer(SynthesisState &state) {
    return state.current_buffer == state.buffer_a.data() ? state.buffer_b.data() : state.buffer_a.data();
}

using Floats4 = float __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

// Four floats from `from`, widened, to `to`; with `reverse` in the opposite order and
// negated (from[3] lands at to[0]).
[[gnu::always_inline]] inline void widen_four(const float *from, double *to, bool reverse) {
    Floats4 v;
    std::memcpy(&v, from, sizeof v);
    if (reverse) v = -__builtin_shufflevector(v, v, 3, 2, 1, 0);
    const Doubles4 wide = __builtin_convertvector(v, Doubles4);
    std::memcpy(to, &wide, sizeof wide);
}

// The matrixing result `dct` of this call into column p of both buffers.
[[gnu::always_inline]] inline void store_matrixing(SynthesisState &state, const float *dct) {
    double *current_column = state.current_buffer + state.ring_position * kHistoryColumnStride;
    double *other_column = other_buffer(state) + state.ring_position * kHistoryColumnStride;
    // V[r] = dct[16 + r] for r < 16, V[16] = 0, and V[32 + r] = -dct[16 - r].
    for (int r = 0; r < 16; r += 4) {
        widen_four(dct + 16 + r, current_column + r, false);
        widen_four(dct + 12 - r, other_column + 1 + r, true); // dct[15 - r] .. dct[12 - r]
    }
    other_column[0] = -double(dct[16]);
    current_column[16] = 0.0;
}

int output_step(int32_t rate_shift) { return 1 << std::clamp(rate_shift, 0, 2); }

void write_samples(SynthesisState &state, const PcmRow &samples) {
    const int32_t stride = state.pcm_stride;
    int16_t *pcm = state.pcm_out;
    if (stride == 1) {
        std::copy(samples.begin(), samples.end(), pcm);
        state.pcm_out = pcm + 32;
        return;
    }
    if (stride == 2) {
        // A fixed stride lets the stores unroll.
#pragma GCC unroll 32
        for (size_t j = 0; j < 32; ++j) pcm[2 * j] = samples[j];
        state.pcm_out = pcm + 64;
        return;
    }
    for (size_t j = 0; j < 32; ++j, pcm += stride) *pcm = samples[j];
    state.pcm_out = pcm;
}

void window_reduced_rate(SynthesisState &state, int step) {
    PcmRow samples;
    window_history_truncated(state.current_buffer, state.ring_position, samples);
    int16_t *pcm = state.pcm_out;
    const int32_t stride = state.pcm_stride;
    for (int j = 0; j < 32; j += step, pcm += stride) *pcm = samples[size_t(j)];
    state.pcm_out = pcm;
}

void window_to_pcm(SynthesisState &state) {
    const int step = output_step(state.rate_shift);
    if (step != 1) {
        window_reduced_rate(state, step);
        return;
    }
    PcmRow samples;
    window_history_rounded(state.current_buffer, state.ring_position, samples);
    write_samples(state, samples);
}

void advance_ring(SynthesisState &state) {
    state.current_buffer = other_buffer(state);
    state.ring_position = (state.ring_position + kColumns - 1) % kColumns;
}

// Two channels in step (the usual case; a stream that switches between one and two
// channels can leave them apart) writing interleaved stereo at full rate.
bool interleaved_full_rate(const SynthesisState &left, const SynthesisState &right) {
    return left.rate_shift == 0 && right.rate_shift == 0 && left.ring_position == right.ring_position &&
           left.pcm_stride == 2 && right.pcm_stride == 2 && right.pcm_out == left.pcm_out + 1;
}

} // namespace

SynthesisState::~SynthesisState() { delete[] gain_row; }

void synthesis_reset(SynthesisState &state) {
    state.buffer_a.fill(0.0);
    state.buffer_b.fill(0.0);
    state.ring_position = 0;
    state.current_buffer = state.buffer_a.data();
}

// With AVX the widening of the matrixing values takes half the instructions.
#if defined(__x86_64__)
SOTTO_TARGET_CLONES("avx", "default")
#endif
void synthesize(SynthesisState &state) {
    apply_gain_row(state);
    float dct[32];
    dct32(state.input_row, dct);
    store_matrixing(state, dct);
    window_to_pcm(state);
    advance_ring(state);
}

#if defined(__x86_64__)
SOTTO_TARGET_CLONES("avx", "default")
#endif
void synthesize_stereo(SynthesisState &left, SynthesisState &right) {
    apply_gain_row(left);
    apply_gain_row(right);
    float dct_left[32], dct_right[32];
    dct32_pair(left.input_row, right.input_row, dct_left, dct_right);
    store_matrixing(left, dct_left);
    store_matrixing(right, dct_right);
    if (interleaved_full_rate(left, right)) {
        window_pair_interleaved(left.current_buffer, right.current_buffer, left.ring_position, left.pcm_out);
        left.pcm_out += 64;
        right.pcm_out += 64;
    } else {
        window_to_pcm(left);
        window_to_pcm(right);
    }
    advance_ring(left);
    advance_ring(right);
}

void write_silence(SynthesisState *state) {
    if (state == nullptr) return;
    const int count = 32 / output_step(state->rate_shift);
    for (int i = 0; i < count; ++i, state->pcm_out += state->pcm_stride) *state->pcm_out = 0;
}

} // namespace sotto::mpeg
