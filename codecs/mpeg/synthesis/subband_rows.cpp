/*
 * Runs a batch of time slots through the filter bank in two stages: the gains and matrixing of all
 * the slots first, then windowing slot by slot. The second stage must go in time order, because
 * each slot's call moves the state's ring position, swaps its history buffers and advances its PCM
 * cursor.
 */
#include "codecs/mpeg/synthesis/subband_rows.h"

#include <array>
#include <cstddef>

#include "codecs/mpeg/synthesis/dct32.h"

namespace sotto::mpeg {
namespace {

using TransformedRows = std::array<float, 32 * kMaxRowSlots>;

// The matrixing of every slot into `out`, after the state's gains.
void transform(const SynthesisState &state, float *rows, int32_t slots, TransformedRows &out) {
    if (state.gain_row != nullptr) {
        // The caller's rows are overwritten, so passing the same rows again would apply the gains
        // twice.
        for (size_t t = 0; t < size_t(slots); ++t)
            for (size_t k = 0; k < 32; ++k) rows[32 * t + k] *= state.gain_row[k];
    }
    dct32_rows(rows, slots, out.data());
}

} // namespace

void synthesize_rows(SynthesisState &state, float *rows, int32_t slots) {
    // Has room for kMaxRowSlots rows of 32; a larger slot count would write past its end.
    TransformedRows transformed;
    transform(state, rows, slots, transformed);
    for (size_t t = 0; t < size_t(slots); ++t) synthesize_transformed(state, transformed.data() + 32 * t);
}

void synthesize_stereo_rows(SynthesisState &left, SynthesisState &right, float *left_rows, float *right_rows,
                            int32_t slots) {
    TransformedRows left_transformed, right_transformed;
    transform(left, left_rows, slots, left_transformed);
    transform(right, right_rows, slots, right_transformed);
    synthesize_stereo_transformed_slots(left, right, left_transformed.data(), right_transformed.data(), slots);
}

} // namespace sotto::mpeg
