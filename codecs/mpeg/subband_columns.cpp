/*
 * Turns columns of subband samples into output for one or two synthesis states. Matrixing runs
 * first, over all slots at once for each state; the resulting rows then go to the states slot by
 * slot. The slot count must be a multiple of 4, as dct32_columns requires, and at most
 * kMaxColumnSlots.
 */
#include "codecs/mpeg/subband_columns.h"

#include <array>

#include "codecs/mpeg/dct32.h"

namespace sotto::mpeg {
namespace {

using SlotRows = std::array<float, 32 * kMaxColumnSlots>;

void mix_channels(const SubbandColumns &c) {
    for (size_t k = 0; k < 32; ++k) {
        float *first = c.channel[0] + k * c.stride;
        const float *second = c.channel[1] + k * c.stride;
        for (int32_t t = 0; t < c.slots; ++t) first[t] = (first[t] + second[t]) * 0.5f;
    }
}

// The matrixing of every slot of `channel` into `rows`, after the state's gains.
void transform(const SubbandColumns &c, const float *channel, const SynthesisState &state, SlotRows &rows) {
    if (state.gain_row == nullptr) {
        dct32_columns(channel, c.stride, c.slots, rows.data());
        return;
    }
    // A copy, since both states may read the same channel with different gains. It is packed, so
    // the stride becomes the slot count: with 12 slots, subband 2 of slot 3 lands at 27.
    SlotRows gained;
    const size_t slots = size_t(c.slots);
    for (size_t k = 0; k < 32; ++k)
        for (size_t t = 0; t < slots; ++t) gained[k * slots + t] = channel[k * c.stride + t] * state.gain_row[k];
    dct32_columns(gained.data(), slots, c.slots, rows.data());
}

} // namespace

void synthesize_columns(const SubbandColumns &c, SynthesisState *left, SynthesisState *right) {
    // One state given twice asks for a mono mix, which overwrites channel 0. Clearing `right`
    // keeps that state from running twice per slot.
    if (left != nullptr && left == right) {
        if (c.channels == 2) mix_channels(c);
        right = nullptr;
    }
    SlotRows left_rows, right_rows;
    if (left != nullptr) transform(c, c.channel[0], *left, left_rows);
    if (right != nullptr) transform(c, c.channel[c.channels == 2 ? 1 : 0], *right, right_rows);
    for (size_t t = 0; t < size_t(c.slots); ++t) {
        const float *left_row = left_rows.data() + 32 * t, *right_row = right_rows.data() + 32 * t;
        if (left != nullptr && right != nullptr)
            synthesize_stereo_transformed(*left, *right, left_row, right_row);
        else if (left != nullptr)
            synthesize_transformed(*left, left_row);
        else if (right != nullptr)
            synthesize_transformed(*right, right_row);
    }
}

} // namespace sotto::mpeg
