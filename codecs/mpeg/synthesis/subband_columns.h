// The synthesis of a Layer I or II frame whose subband samples are kept column by
// column: the matrixing of all its time slots in one batch per output, then one
// synthesis call per slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/mpeg/synthesis/synthesis.h"

namespace sotto::mpeg {

inline constexpr int32_t kMaxColumnSlots = 36;

struct SubbandColumns {
    // Channel c's sample of subband k in time slot t is channel[c][k * stride + t].
    std::array<float *, 2> channel;
    size_t stride;
    int32_t slots;    // a multiple of 4, at most kMaxColumnSlots
    int32_t channels; // 1 or 2
};

// `slots` synthesis calls per output state: left from channel 0, right from channel 1
// (from channel 0 in a single-channel frame), or, when left and right are the same
// state, the average of both channels, which is written over channel 0. Either state
// may be null. Each state's gains apply to the samples it synthesizes.
void synthesize_columns(const SubbandColumns &columns, SynthesisState *left, SynthesisState *right);

} // namespace sotto::mpeg
