#include "modules/output/wave_output_volume.h"

#include <algorithm>

namespace sotto {

namespace {

// The percent-to-level factor is held in single precision, so that volume 100 gives
// 65534 rather than 65535 and volume 50 gives 32767.
constexpr float PERCENT_TO_LEVEL = 655.35f;
constexpr uint32_t MAX_LEVEL = 0xFFFF;

uint32_t left_level(uint32_t word) { return word & 0xFFFF; }
uint32_t right_level(uint32_t word) { return word >> 16; }

// Truncates toward zero and keeps the level within 16 bits, so that an out-of-range
// volume or balance never spills into the other channel's half of the word.
uint32_t to_level(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= static_cast<double>(MAX_LEVEL)) {
        return MAX_LEVEL;
    }
    return static_cast<uint32_t>(value);
}

uint32_t make_word(uint32_t left, uint32_t right) { return left | right << 16; }

double clamp_balance(float balance) { return std::clamp(static_cast<double>(balance), 0.0, 1.0); }

} // namespace

uint32_t volume_word_for_percent(uint32_t percent, float balance) {
    const double t = static_cast<double>(percent) * static_cast<double>(PERCENT_TO_LEVEL);
    const double b = clamp_balance(balance);
    if (balance > 0.5f) {
        const double rounded = static_cast<float>(t);
        return make_word(to_level(2.0 * (1.0 - b) * rounded), to_level(rounded));
    }
    const double right = static_cast<float>(2.0 * b * t);
    return make_word(to_level(t), to_level(right));
}

uint32_t volume_word_for_balance(uint32_t current_word, float balance) {
    const double m = std::max(left_level(current_word), right_level(current_word));
    const double b = clamp_balance(balance);
    if (balance > 0.5f) {
        return make_word(to_level(2.0 * (1.0 - b) * m), to_level(m));
    }
    return make_word(to_level(m), to_level(2.0 * b * m));
}

float balance_of_volume_word(uint32_t word) {
    const uint32_t left = left_level(word);
    const uint32_t right = right_level(word);
    if (left == 0 && right == 0) {
        return 0.5f;
    }
    return static_cast<float>(static_cast<double>(right) / static_cast<double>(left + right));
}

uint32_t percent_of_volume_word(uint32_t word) {
    return std::max(left_level(word), right_level(word)) * 100 / MAX_LEVEL;
}

float balance_from_percent(uint32_t percent) { return static_cast<float>(percent) * 0.01f; }

} // namespace sotto
