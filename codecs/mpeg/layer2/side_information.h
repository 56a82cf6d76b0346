// The parts of a Layer II frame that precede its samples: bit allocation, scale-factor
// selection information and scale factors.
#pragma once

#include "codecs/mpeg/bits/bit_stream.h"
#include "codecs/mpeg/layer2/layer2_state.h"

namespace sotto::mpeg {

// Each reads its fields for subbands 0 to sblimit - 1 of `state`, whose channels,
// bound, sblimit and table entries are set.
void read_allocations(BitStream &stream, Layer2State &state);
void read_scale_factor_selection(BitStream &stream, Layer2State &state);
// Also copies each coded channel's quantisation class into its subband record.
void read_scale_factors(BitStream &stream, Layer2State &state);

} // namespace sotto::mpeg
