// Writes Layer II frame bodies from a per-subband description, in the field order a
// decoder reads them, so tests can state what a frame holds instead of its bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer2/allocation_selection.h"
#include "tests/support/bit_writer.h"

namespace sotto::mpeg::test {

struct ChannelCoding {
    int32_t allocation = 0;
    int32_t scfsi = 0;
    std::vector<uint32_t> scale_indexes; // one, two or three, as scfsi asks
    std::vector<uint32_t> codes;         // one granule: 1 grouped code or 3 plain ones, used for all 12
};

struct FrameCoding {
    FrameHeader header{};
    std::array<std::array<ChannelCoding, 2>, 32> bands{};
};

inline BitWriter encode_frame(const FrameCoding &frame) {
    const AllocationTable *table = select_allocation_table(frame.header);
    const int channels = frame.header.mode == kModeSingleChannel ? 1 : 2;
    const int bound = frame.header.mode == kModeJointStereo ? 4 * frame.header.mode_extension + 4 : 32;
    auto joint = [&](int sb) { return channels == 2 && sb >= bound; };
    BitWriter w;
    for (int sb = 0; sb < table->sblimit; ++sb)
        for (int ch = 0; ch < (joint(sb) ? 1 : channels); ++ch)
            w.put(uint32_t(frame.bands[size_t(sb)][size_t(ch)].allocation), uint32_t(table->entries[size_t(sb)]->nbal));
    auto coded = [&](int sb, int ch) { return frame.bands[size_t(sb)][size_t(joint(sb) ? 0 : ch)].allocation != 0; };
    for (int sb = 0; sb < table->sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (coded(sb, ch)) w.put(uint32_t(frame.bands[size_t(sb)][size_t(ch)].scfsi), 2);
    for (int sb = 0; sb < table->sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (coded(sb, ch))
                for (uint32_t index : frame.bands[size_t(sb)][size_t(ch)].scale_indexes) w.put(index, 6);
    for (int granule = 0; granule < 12; ++granule)
        for (int sb = 0; sb < table->sblimit; ++sb)
            for (int ch = 0; ch < (joint(sb) ? 1 : channels); ++ch) {
                const ChannelCoding &c = frame.bands[size_t(sb)][size_t(ch)];
                if (c.allocation == 0) continue;
                const uint32_t bits = uint32_t(table->entries[size_t(sb)]->classes[size_t(c.allocation)].bits);
                for (uint32_t code : c.codes) w.put(code, bits);
            }
    return w;
}

} // namespace sotto::mpeg::test
