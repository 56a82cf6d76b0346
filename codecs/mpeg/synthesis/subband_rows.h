// The synthesis of time slots kept row by row (a Layer III granule): the matrixing of all
// the slots of an output in one batch, then one synthesis call per slot.
#pragma once

#include <cstdint>

#include "codecs/mpeg/synthesis/synthesis.h"

namespace sotto::mpeg {

inline constexpr int32_t kMaxRowSlots = 18;

// `slots` synthesis calls (at most kMaxRowSlots), slot t from rows[32 t .. 32 t + 31]: the
// same as setting input_row to each row in turn and calling synthesize. As there, the
// state's gains scale the rows in place.
void synthesize_rows(SynthesisState &state, float *rows, int32_t slots);
// The same for two channels in step, as synthesize_stereo does slot by slot.
void synthesize_stereo_rows(SynthesisState &left, SynthesisState &right, float *left_rows, float *right_rows,
                            int32_t slots);

} // namespace sotto::mpeg
