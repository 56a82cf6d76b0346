/*
 * Runs the 36 slots of a decoded frame through the synthesis, one row of 32 subband values at a
 * time. feed_synthesis first limits the rows to the subbands the output rate keeps, then either
 * averages the channels into one output or gives each output its own row. The rows are changed in
 * place, so a frame can be fed only once.
 */
#include "codecs/mpeg/layer2/synthesis_feed.h"

#include <algorithm>

namespace sotto::mpeg {
namespace {

// Shifts 0, 1 and 2 give 32, 16 and 8 subbands; values outside that range are clamped.
int32_t subbands_at_rate(int32_t rate_shift) { return kLayer2Subbands >> std::clamp(rate_shift, 0, 2); }

void clear_columns(Layer2SlotRows &rows, int32_t from) {
    for (auto &row : rows) std::fill(row.begin() + from, row.end(), 0.0f);
}

void feed_mixed(Layer2State &state, SynthesisState &output) {
    for (int32_t slot = 0; slot < kLayer2Slots; ++slot) {
        auto &row = state.samples[0][size_t(slot)];
        if (state.channels == 2) {
            const auto &other = state.samples[1][size_t(slot)];
            // Both rows are already zero from sblimit up, so the average is complete without those
            // columns.
            for (int32_t k = 0; k < state.sblimit; ++k) row[size_t(k)] = (row[size_t(k)] + other[size_t(k)]) * 0.5f;
        }
        output.input_row = row.data();
        synthesize(output);
    }
}

void feed_separate(Layer2State &state, SynthesisState *left, SynthesisState *right) {
    const size_t right_channel = state.channels == 2 ? 1 : 0;
    // A single channel going to two outputs: the left synthesis may scale its row in
    // place (equalizer), so the right one reads a copy.
    const bool copy_for_right = left != nullptr && right != nullptr && right_channel == 0;
    std::array<float, kLayer2Subbands> copy;
    for (int32_t slot = 0; slot < kLayer2Slots; ++slot) {
        float *right_row = state.samples[right_channel][size_t(slot)].data();
        if (copy_for_right) {
            std::copy_n(right_row, kLayer2Subbands, copy.begin());
            right_row = copy.data();
        }
        if (left != nullptr) left->input_row = state.samples[0][size_t(slot)].data();
        if (right != nullptr) right->input_row = right_row;
        if (left != nullptr && right != nullptr)
            synthesize_stereo(*left, *right);
        else if (left != nullptr)
            synthesize(*left);
        else if (right != nullptr)
            synthesize(*right);
    }
}

} // namespace

void feed_synthesis(Layer2State &state, SynthesisState *left, SynthesisState *right) {
    SynthesisState *timing = left != nullptr ? left : right;
    if (timing == nullptr) return;
    state.sblimit = std::min(state.sblimit, subbands_at_rate(timing->rate_shift));
    // Needed at full rate too: the sample rows start uninitialised and read_samples writes only
    // below the frame's sblimit. With sblimit 27 and shift 1 the limit becomes 16, so columns 16
    // to 31 are zeroed, decoded ones included.
    for (int32_t ch = 0; ch < state.channels; ++ch) clear_columns(state.samples[size_t(ch)], state.sblimit);
    // Both being null has been ruled out above, so equal pointers mean one real output.
    if (left == right)
        feed_mixed(state, *left);
    else
        feed_separate(state, left, right);
}

} // namespace sotto::mpeg
