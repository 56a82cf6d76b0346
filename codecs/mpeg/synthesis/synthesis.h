// Polyphase synthesis filter bank: rows of 32 subband samples become 16-bit PCM.
#pragma once

#include <array>
#include <cstdint>

#include "codecs/mpeg/synthesis/synthesis_windowing.h"

namespace sotto::mpeg {

struct SynthesisState {
    // Two history buffers of 17 rows by 16 columns, column-major (synthesis_windowing.h):
    // the 32-bit matrixing values, widened to double.
    alignas(64) std::array<double, kHistorySize> buffer_a{};
    alignas(64) std::array<double, kHistorySize> buffer_b{};
    double *current_buffer = buffer_a.data();
    float *input_row = nullptr; // 32 subband samples of the next call
    float *gain_row = nullptr;  // 32 per-subband gains, or null (owned by the state)
    int32_t rate_shift = 0;     // 0 full, 1 half, 2 quarter rate
    int32_t ring_position = 0;  // 0..15
    int16_t *pcm_out = nullptr; // write cursor into the PCM block
    int32_t pcm_stride = 1;     // 2 interleaved stereo, 1 single channel

    SynthesisState() = default;
    SynthesisState(const SynthesisState &) = delete;
    SynthesisState &operator=(const SynthesisState &) = delete;
    ~SynthesisState();
};

// Zeroes the history, ring position 0, current buffer A.
void synthesis_reset(SynthesisState &state);
// Consumes the 32 floats at input_row and appends 32 >> rate_shift samples.
void synthesize(SynthesisState &state);
// One time slot of two channels with their own states and their own input rows: the
// same as synthesize(left) followed by synthesize(right), but faster, most of all when
// they write interleaved stereo.
void synthesize_stereo(SynthesisState &left, SynthesisState &right);
// The same calls for rows whose matrixing the caller did already: `dct` is dct32 of the
// row after its gains (many rows at a time with dct32_columns). input_row and gain_row
// are not read.
void synthesize_transformed(SynthesisState &state, const float *dct);
void synthesize_stereo_transformed(SynthesisState &left, SynthesisState &right, const float *dct_left,
                                   const float *dct_right);
// `slots` calls of synthesize_stereo_transformed, slot t from dct_left + 32 t and
// dct_right + 32 t: where the two write interleaved stereo at full rate, in one loop that
// chooses its kernels and checks the states once.
void synthesize_stereo_transformed_slots(SynthesisState &left, SynthesisState &right, const float *dct_left,
                                         const float *dct_right, int slots);
// Appends 32 >> rate_shift zero samples; does nothing for a null state.
void write_silence(SynthesisState *state);

} // namespace sotto::mpeg
