/*
 * Maps signed equalizer bytes to linear gains and back, and manages the optional row of per-band
 * gains that a synthesis state holds, where a null row reads back as all zero bytes.
 */
#include "codecs/mpeg/equalizer.h"

#include <new>

namespace sotto::mpeg {

float equalizer_gain(int8_t value) {
    const float v = float(value);
    // Both halves meet at 1.0 for byte 0 and are reciprocal: 32 gives 2.0, -32 gives 0.5, -128
    // gives 0.2.
    return value >= 0 ? 1.0f + v / 32.0f : 1.0f / (1.0f - v / 32.0f);
}

int8_t equalizer_byte(float gain) {
    const float scaled = gain >= 1.0f ? (gain - 1.0f) * 32.0f : (1.0f - 1.0f / gain) * 32.0f;
    if (!(scaled > -128.0f)) return -128; // also catches a NaN from a zero gain
    if (scaled > 127.0f) return 127;
    return int8_t(scaled);
}

bool set_gain_row(SynthesisState &state, const int8_t *bytes) {
    if (state.gain_row == nullptr) state.gain_row = new (std::nothrow) float[kEqualizerBands];
    if (state.gain_row == nullptr) return false;
    for (int k = 0; k < kEqualizerBands; ++k) state.gain_row[k] = equalizer_gain(bytes[k]);
    return true;
}

void clear_gain_row(SynthesisState &state) {
    delete[] state.gain_row;
    state.gain_row = nullptr;
}

void report_gain_row(const SynthesisState &state, int8_t *bytes) {
    for (int k = 0; k < kEqualizerBands; ++k)
        bytes[k] = state.gain_row != nullptr ? equalizer_byte(state.gain_row[k]) : 0;
}

} // namespace sotto::mpeg
