// The length of an ADTS file, which no header states, and where its frames begin: the
// frame headers are walked from the first (after an ID3v2 tag) to the first byte that
// does not begin one. FFmpeg's ADTS demuxer neither knows the length nor times its
// packets, so it cannot seek; the codec seeks by these byte positions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/library_codec/engine_stream.h"

namespace sotto::adts {

struct FramePosition {
    uint64_t byte = 0;   // where the frame's header begins
    uint64_t sample = 0; // the samples of the frames before it
};

struct StreamLength {
    uint64_t samples = 0;              // per channel, at the rate of the headers
    uint32_t header_rate = 0;          // HE-AAC decodes to twice it
    std::vector<FramePosition> frames; // every frame_step-th frame, the first included
    // The last listed frame that starts at or before `sample`.
    FramePosition frame_before(uint64_t sample) const;
};

inline constexpr uint64_t frame_step = 16;

// Nothing for a stream that cannot seek or that does not begin with a frame; the stream
// is left at its start.
std::optional<StreamLength> measure_stream(EngineStream &stream);

} // namespace sotto::adts
