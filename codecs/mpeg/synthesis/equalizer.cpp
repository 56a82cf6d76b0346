#include "codecs/mpeg/synthesis/equalizer.h"

#include <new>

#include "codecs/integer_rounding.h"

namespace sotto::mpeg {

float equalizer_gain(int8_t value) {
    const float v = float(value);
    return value >= 0 ? 1.0f + v / 32.0f : 1.0f / (1.0f - v / 32.0f);
}

// Every gain the codec holds came from a byte, so the exact value is a whole number;
// rounding (not truncation) keeps the float error of 1 / (1 - v/32) from turning -3
// into -2.
int8_t equalizer_byte(float gain) {
    const double g = gain;
    const double scaled = g >= 1.0 ? (g - 1.0) * 32.0 : (1.0 - 1.0 / g) * 32.0;
    if (!(scaled > -128.0)) return -128; // also catches a NaN from a zero gain
    if (scaled > 127.0) return 127;
    return int8_t(round_half_away(scaled));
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
