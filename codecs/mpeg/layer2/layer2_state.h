// What the Layer II decoder knows about the frame it is decoding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecs/mpeg/tables/layer2_quantisation.h"

struct Engine;

namespace sotto::mpeg {

inline constexpr int32_t kLayer2Subbands = 32;
inline constexpr int32_t kLayer2Granules = 12;
inline constexpr int32_t kLayer2Slots = 3 * kLayer2Granules; // samples per subband and channel

struct Layer2Subband {
    const AllocationEntry *table_entry = nullptr;
    std::array<int32_t, 2> allocation{};               // per channel; equal where shared
    std::array<QuantClass, 2> quant{};                 // class each allocation selects
    std::array<int32_t, 2> scfsi{};                    // scale-factor selection per channel
    std::array<std::array<float, 3>, 2> scalefactor{}; // parts 0..2 of the frame, per channel
};

// Samples are kept by channel, then subband, then time slot: the 36 samples of a subband
// follow each other, as the granules deliver them and as the synthesis transforms all
// slots at once (subband_columns.h). A column has room for four more, so that the three
// samples of the last granule can be stored as four.
inline constexpr int32_t kLayer2ColumnLength = kLayer2Slots + 4;
using Layer2Column = std::array<float, kLayer2ColumnLength>;
using Layer2Columns = std::array<Layer2Column, kLayer2Subbands>;

// Zeroes the 36 samples of a column with vector stores (a fill of this size compiles to
// a string instruction whose start-up costs more than the stores).
inline void clear_column(Layer2Column &column) {
    using Four = float __attribute__((vector_size(16)));
    const Four zero{};
    for (size_t slot = 0; slot < size_t(kLayer2Slots); slot += 4) std::memcpy(column.data() + slot, &zero, sizeof zero);
}

struct Layer2State {
    int32_t channels = 2; // 1 for single channel, else 2
    int32_t bound = 0;    // first jointly coded subband; 0 unless joint stereo
    int32_t sblimit = 0;  // coded subbands
    std::array<Layer2Subband, kLayer2Subbands> subbands;
    alignas(64) std::array<Layer2Columns, 2> samples;
    Engine *engine = nullptr;
};

// True for the subbands of a joint-stereo frame whose channels share one allocation
// and one set of sample codes (bound is 0 in every other mode).
inline bool is_joint_subband(const Layer2State &state, int32_t subband) {
    return state.channels == 2 && state.bound != 0 && subband >= state.bound;
}

} // namespace sotto::mpeg
