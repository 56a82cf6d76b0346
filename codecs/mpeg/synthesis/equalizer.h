// The per-subband equalizer: 64 signed bytes (32 subbands of the left channel, then 32
// of the right) and the linear gains the synthesis applies.
#pragma once

#include <cstdint>

#include "codecs/mpeg/synthesis/synthesis.h"

namespace sotto::mpeg {

inline constexpr int kEqualizerBands = 32;

// +32 doubles, -32 halves, 0 is neutral.
float equalizer_gain(int8_t value);
// The byte that reports a gain back (the nearest whole step).
int8_t equalizer_byte(float gain);

// Converts 32 bytes into the state's gain row, creating the row if needed; false when
// it cannot be allocated.
bool set_gain_row(SynthesisState &state, const int8_t *bytes);
// Removes the gain row: the equalizer is off for this state.
void clear_gain_row(SynthesisState &state);
// Writes the 32 bytes of the state's gains (zeros without a gain row).
void report_gain_row(const SynthesisState &state, int8_t *bytes);

} // namespace sotto::mpeg
