// One synthesis call: matrixing into the two history rings, windowing of the current
// ring, conversion to 16-bit PCM.
//
// The history of the filter bank is kept as two buffers of 17 rows by 16 columns, stored
// column by column (row r of column k at 17 k + r). A call at ring position p stores the
// matrixing values V[0..16] in column p of the current buffer and V[32..48] in column p
// of the other one, each a contiguous run; the window then runs over the current buffer
// only (synthesis_windowing.h).
#include "codecs/mpeg/synthesis/synthesis.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "codecs/mpeg/synthesis/dct32.h"
#include "codecs/mpeg/synthesis/synthesis_windowing.h"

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

// The matrixing result `dct` of this call into column p of both buffers.
void store_column(SynthesisState &state, const float *dct) {
    const int offset = state.ring_position * kHistoryColumnStride;
    static const MatrixingStore store = matrixing_store();
    store(dct, state.current_buffer + offset, other_buffer(state) + offset);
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

void synthesize(SynthesisState &state) {
    apply_gain_row(state);
    float dct[32];
    dct32(state.input_row, dct);
    synthesize_transformed(state, dct);
}

void synthesize_transformed(SynthesisState &state, const float *dct) {
    store_column(state, dct);
    window_to_pcm(state);
    advance_ring(state);
}

void synthesize_stereo(SynthesisState &left, SynthesisState &right) {
    apply_gain_row(left);
    apply_gain_row(right);
    float dct_left[32], dct_right[32];
    dct32_pair(left.input_row, right.input_row, dct_left, dct_right);
    synthesize_stereo_transformed(left, right, dct_left, dct_right);
}

void synthesize_stereo_transformed(SynthesisState &left, SynthesisState &right, const float *dct_left,
                                   const float *dct_right) {
    store_column(left, dct_left);
    store_column(right, dct_right);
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

void synthesize_stereo_transformed_slots(SynthesisState &left, SynthesisState &right, const float *dct_left,
                                         const float *dct_right, int slots) {
    if (!interleaved_full_rate(left, right)) {
        for (int t = 0; t < slots; ++t)
            synthesize_stereo_transformed(left, right, dct_left + 32 * t, dct_right + 32 * t);
        return;
    }
    static const MatrixingStore store = matrixing_store();
    static const PairInterleavedKernel window = window_pair_interleaved_kernel();
    // Both states stay in step: same ring position, outputs side by side.
    double *left_current = left.current_buffer, *left_other = other_buffer(left);
    double *right_current = right.current_buffer, *right_other = other_buffer(right);
    int ring_position = left.ring_position;
    int16_t *pcm = left.pcm_out;
    for (int t = 0; t < slots; ++t) {
        const int offset = ring_position * kHistoryColumnStride;
        store(dct_left + 32 * t, left_current + offset, left_other + offset);
        store(dct_right + 32 * t, right_current + offset, right_other + offset);
        window(left_current, right_current, ring_position, pcm);
        pcm += 64;
        std::swap(left_current, left_other);
        std::swap(right_current, right_other);
        ring_position = (ring_position + kColumns - 1) % kColumns;
    }
    left.current_buffer = left_current;
    right.current_buffer = right_current;
    left.ring_position = right.ring_position = ring_position;
    left.pcm_out = pcm;
    right.pcm_out = pcm + 1;
}

void write_silence(SynthesisState *state) {
    if (state == nullptr) return;
    const int count = 32 / output_step(state->rate_shift);
    for (int i = 0; i < count; ++i, state->pcm_out += state->pcm_stride) *state->pcm_out = 0;
}

} // namespace sotto::mpeg
