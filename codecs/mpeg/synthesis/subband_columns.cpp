#include "codecs/mpeg/synthesis/subband_columns.h"

#include <array>

#include "codecs/mpeg/synthesis/dct32.h"

namespace sotto::mpeg {
namespace {

// The transformed rows of the slots of up to two outputs: left's first, right's after them.
using SlotRows = std::array<float, 2 * 32 * kMaxColumnSlots>;

void mix_channels(const SubbandColumns &c) {
    for (size_t k = 0; k < 32; ++k) {
        float *first = c.channel[0] + k * c.stride;
        const float *second = c.channel[1] + k * c.stride;
        for (int32_t t = 0; t < c.slots; ++t) first[t] = (first[t] + second[t]) * 0.5f;
    }
}

// The matrixing of every slot of `channel` into `rows`, after the state's gains.
void transform(const SubbandColumns &c, const float *channel, const SynthesisState &state, float *rows) {
    if (state.gain_row == nullptr) {
        dct32_columns(channel, c.stride, c.slots, rows);
        return;
    }
    std::array<float, 32 * kMaxColumnSlots> gained;
    const size_t slots = size_t(c.slots);
    for (size_t k = 0; k < 32; ++k)
        for (size_t t = 0; t < slots; ++t) gained[k * slots + t] = channel[k * c.stride + t] * state.gain_row[k];
    dct32_columns(gained.data(), slots, c.slots, rows);
}

// Where channel 1's samples follow channel 0's in every subband, one batch transforms
// both: the more transforms a batch holds, the more of them run in the widest vectors.
bool transform_both(const SubbandColumns &c, const SynthesisState &left, const SynthesisState &right, SlotRows &rows) {
    const bool adjacent = c.channels == 2 && c.channel[1] == c.channel[0] + c.slots;
    if (!adjacent || left.gain_row != nullptr || right.gain_row != nullptr) return false;
    dct32_columns(c.channel[0], c.stride, 2 * c.slots, rows.data());
    return true;
}

} // namespace

void synthesize_columns(const SubbandColumns &c, SynthesisState *left, SynthesisState *right) {
    if (left != nullptr && left == right) {
        if (c.channels == 2) mix_channels(c);
        right = nullptr;
    }
    SlotRows rows;
    float *const left_rows = rows.data(), *const right_rows = rows.data() + 32 * c.slots;
    if (left == nullptr || right == nullptr || !transform_both(c, *left, *right, rows)) {
        if (left != nullptr) transform(c, c.channel[0], *left, left_rows);
        if (right != nullptr) transform(c, c.channel[c.channels == 2 ? 1 : 0], *right, right_rows);
    }
    if (left != nullptr && right != nullptr) {
        synthesize_stereo_transformed_slots(*left, *right, left_rows, right_rows, c.slots);
        return;
    }
    for (size_t t = 0; t < size_t(c.slots); ++t) {
        if (left != nullptr)
            synthesize_transformed(*left, left_rows + 32 * t);
        else if (right != nullptr)
            synthesize_transformed(*right, right_rows + 32 * t);
    }
}

} // namespace sotto::mpeg
