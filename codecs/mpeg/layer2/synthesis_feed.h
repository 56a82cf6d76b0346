// Hands the decoded slot rows of a Layer II frame to the output synthesis states.
#pragma once

#include "codecs/mpeg/layer2/layer2_state.h"
#include "codecs/mpeg/synthesis/synthesis.h"

namespace sotto::mpeg {

// 36 synthesis calls per output state: left from channel 0, right from channel 1 (from
// channel 0 in a single-channel frame), or, when left and right are the same state,
// the average of both channels. Under rate reduction only the subbands the reduced
// rate can carry reach the synthesis, and state.sblimit is lowered to match.
void feed_synthesis(Layer2State &state, SynthesisState *left, SynthesisState *right);

} // namespace sotto::mpeg
