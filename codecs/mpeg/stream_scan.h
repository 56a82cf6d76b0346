// The pieces of the stream scan that work on bytes alone: the examination of the first
// frame with its optional VBR header (the ID3v2 tag size comes from stream_tags.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/mpeg_decoder.h"
#include "codecs/mpeg/stream/stream_tags.h"

namespace sotto::mpeg {

inline constexpr uint32_t kScanBytes = 152;

struct FirstFrame {
    FrameInfo info{}; // of the first header; bitrate from the VBR header if any
    uint32_t duration_ms = 0;
    bool vbr_header_found = false; // duration and bit rate come from a frame count
    std::unique_ptr<VbrTable> vbr_table;
    uint32_t header_frame_bytes = 0; // the frame holds a header instead of audio
};

// Examines the first frame at the start of `bytes` for a stream of `audio_length` bytes.
// A header frame ("Xing", "Info", "VBRI") counts for neither the duration nor the bit
// rate: it is not played.
// False when the bytes do not begin with a valid header or a header field runs past them.
bool examine_first_frame(std::span<const uint8_t> bytes, uint64_t audio_length, FirstFrame &out);

} // namespace sotto::mpeg
