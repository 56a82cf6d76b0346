#include "codecs/mpeg/layer2/allocation_selection.h"

#include <algorithm>
#include <array>

namespace sotto::mpeg {
namespace {

// MPEG-1 tables by sample-rate code (44.1, 48, 32 kHz) and by the bit-rate index of
// one channel.
using TableRow = std::array<const AllocationTable *, 11>;
constexpr const AllocationTable *A = &kAllocationTableA;
constexpr const AllocationTable *B = &kAllocationTableB;
constexpr const AllocationTable *C = &kAllocationTableC;
constexpr const AllocationTable *D = &kAllocationTableD;
constexpr std::array<TableRow, 3> kMpeg1Tables = {{
    {B, C, C, A, A, A, B, B, B, B, B},
    {A, C, C, A, A, A, A, A, A, A, A},
    {B, D, D, A, A, A, B, B, B, B, B},
}};

// The bit-rate index that one channel of this frame would have on its own. Indexes a
// valid header cannot have (stereo below 64 kbit/s, single channel above 192) are
// pulled into the matrix at the side their per-channel rate lies on.
int32_t per_channel_rate_index(const FrameHeader &header) {
    int32_t index = header.bitrate_index;
    if (header.mode != kModeSingleChannel) index = index == 4 ? 1 : index - 4;
    return std::clamp(index, header.bitrate_index == 0 ? 0 : 1, 10);
}

} // namespace

const AllocationTable *select_allocation_table(const FrameHeader &header) {
    if (header.version != kMpeg1) return &kAllocationTableLsf;
    if (header.sampling_frequency < 0 || header.sampling_frequency > 2) return nullptr;
    return kMpeg1Tables[size_t(header.sampling_frequency)][size_t(per_channel_rate_index(header))];
}

bool set_up_frame(const FrameHeader &header, Layer2State &state) {
    const AllocationTable *table = select_allocation_table(header);
    if (table == nullptr) return false;
    state.channels = header.mode == kModeSingleChannel ? 1 : 2;
    state.sblimit = table->sblimit;
    state.bound = header.mode == kModeJointStereo ? (header.mode_extension & 3) * 4 + 4 : 0;
    if (state.bound > state.sblimit) return false;
    for (int32_t sb = 0; sb < state.sblimit; ++sb) state.subbands[size_t(sb)].table_entry = table->entries[size_t(sb)];
    return true;
}

} // namespace sotto::mpeg
