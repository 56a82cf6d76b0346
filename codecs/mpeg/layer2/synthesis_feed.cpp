/*
 * Zeroes the columns above the subbands in use, then passes the whole frame to the synthesis in
 * one call.
 */
#include "codecs/mpeg/layer2/synthesis_feed.h"

#include <algorithm>

#include "codecs/mpeg/synthesis/subband_columns.h"

namespace sotto::mpeg {
namespace {

// Shifts 0, 1 and 2 give 32, 16 and 8 subbands.
int32_t subbands_at_rate(int32_t rate_shift) { return kLayer2Subbands >> std::clamp(rate_shift, 0, 2); }

} // namespace

void feed_synthesis(Layer2State &state, SynthesisState *left, SynthesisState *right) {
    SynthesisState *timing = left != nullptr ? left : right;
    if (timing == nullptr) return;
    state.sblimit = std::min(state.sblimit, subbands_at_rate(timing->rate_shift));
    // Sample decoding fills only columns below sblimit, so the others could still hold an earlier
    // frame's samples.
    for (int32_t ch = 0; ch < state.channels; ++ch)
        for (size_t sb = size_t(state.sblimit); sb < kLayer2Subbands; ++sb) clear_column(state.samples[size_t(ch)][sb]);
    const SubbandColumns columns{
        {state.samples[0][0].data(), state.samples[1][0].data()}, kLayer2ColumnLength, kLayer2Slots, state.channels};
    synthesize_columns(columns, left, right);
}

} // namespace sotto::mpeg
