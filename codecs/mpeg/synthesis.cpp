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

#include "codecs/mpeg/dct32.h"
#include "codecs/mpeg/synthesis_windowing.h"

namespace sotto::mpeg {
namespace {

constexpr int kColumns = 16;
constexpr int kRows = 17;

void apply_gain_row(float *row, const float *gains) {
    for (int k = 0; k < 32; ++k) row[k] *= gains[k];
}

void store_matrixing(SynthesisState &state, float *current, float *other) {
    float dct[32];
    dct32(state.input_row, dct);
    float *current_column = current + state.ring_position * kRows;
    float *other_column = other + state.ring_position * kRows;
    // V[r] = dct[16 + r] for r < 16, V[16] = 0, and V[32 + r] = -dct[16 - r].
    for (int r = 0; r < 16; ++r) current_column[r] = dct[16 + r];
    current_column[16] = 0.0f;
    for (int r = 0; r <= 16; ++r) other_column[r] = -dct[16 - r];
}

inline int16_t truncate_to_pcm(double value) { return int16_t(std::clamp(value, -32768.0, 32767.0)); }

void window_full_rate(SynthesisState &state, const float *history) {
    const int32_t stride = state.pcm_stride;
    PcmRow samples;
    window_history_rounded(history, state.ring_position, samples);
    int16_t *pcm = state.pcm_out;
    if (stride == 1) {
        std::copy(samples.begin(), samples.end(), pcm);
        state.pcm_out = pcm + 32;
        return;
    }
    if (stride == 2) {
        // Interleaved stereo, the common case: a fixed stride lets the stores unroll.
#pragma GCC unroll 32
        for (size_t j = 0; j < 32; ++j) pcm[2 * j] = samples[j];
        state.pcm_out = pcm + 64;
        return;
    }
    for (size_t j = 0; j < 32; ++j, pcm += stride) *pcm = samples[j];
    state.pcm_out = pcm;
}

void window_reduced_rate(SynthesisState &state, const WindowOutputs &out, int step) {
    int16_t *pcm = state.pcm_out;
    const int32_t stride = state.pcm_stride;
    for (int j = 0; j < 32; j += step, pcm += stride) *pcm = truncate_to_pcm(out[size_t(j)]);
    state.pcm_out = pcm;
}

int output_step(int32_t rate_shift) { return 1 << std::clamp(rate_shift, 0, 2); }

} // namespace

SynthesisState::~SynthesisState() { delete[] gain_row; }

void synthesis_reset(SynthesisState &state) {
    state.buffer_a.fill(0.0f);
    state.buffer_b.fill(0.0f);
    state.ring_position = 0;
    state.current_buffer = state.buffer_a.data();
}

void synthesize(SynthesisState &state) {
    if (state.gain_row != nullptr) apply_gain_row(state.input_row, state.gain_row);
    float *current = state.current_buffer;
    float *other = current == state.buffer_a.data() ? state.buffer_b.data() : state.buffer_a.data();
    store_matrixing(state, current, other);

    const int step = output_step(state.rate_shift);
    if (step == 1) {
        window_full_rate(state, current);
    } else {
        WindowOutputs out;
        window_history(current, state.ring_position, out);
        window_reduced_rate(state, out, step);
    }

    state.ring_position = (state.ring_position + kColumns - 1) % kColumns;
    state.current_buffer = other;
}

void write_silence(SynthesisState *state) {
    if (state == nullptr) return;
    const int count = 32 / output_step(state->rate_shift);
    for (int i = 0; i < count; ++i, state->pcm_out += state->pcm_stride) *state->pcm_out = 0;
}

} // namespace sotto::mpeg
