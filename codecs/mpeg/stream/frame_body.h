// The bytes of the loaded frame after its header, in stream order, gathered from where
// the frame reader put them: the frame buffer (Layers I and II; Layer III's CRC and side
// information) and, for Layer III, the frame's own main data in the reservoir ring.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"

namespace sotto::mpeg {

// Copies up to out.size() bytes; returns how many.
inline size_t copy_frame_body(const BitStream &s, const FrameHeader &h, std::span<uint8_t> out) {
    const uint32_t length = s.frame_bytes; // a free-format header does not tell it
    const uint32_t body = length > 4 ? length - 4 : 0;
    const uint32_t in_buffer =
        h.layer_code == kLayer3Code ? side_info_length(h) + (h.protection_bit == 0 ? 2 : 0) : body;
    const size_t count = std::min<size_t>(out.size(), std::min(body, kFrameBufferBytes));
    for (size_t i = 0; i < count; ++i) {
        if (i < in_buffer) {
            out[i] = uint8_t(s.frame_words[i / 4] >> (24 - 8 * (i % 4)));
        } else {
            out[i] = s.reservoir[(s.reservoir_frame_start + (i - in_buffer)) % kReservoirBytes];
        }
    }
    return count;
}

} // namespace sotto::mpeg
