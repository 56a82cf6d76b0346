// A buffer queued on a sound device that converts it (playback rate, volume) on its
// way out: how far the conversion has come, and where its frames went in the device's
// own count of frames, so that the played position maps back to the buffer's frames.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/sample_transform.h"
#include "platform/wave_header.h"

namespace sotto::platform {

struct QueuedBuffer {
    WaveHeader *header = nullptr;
    uint32_t frames = 0;
    SourcePosition position = 0; // next source frame to convert
    bool started = false;
    uint64_t device_start = 0; // device frame at which `source_start` was handed over
    SourcePosition source_start = 0;
    uint64_t device_end = 0; // once fully handed over

    bool converted() const { return position >= SourcePosition{frames} << 16; }
};

// value x numerator / denominator without overflow; 0 for a denominator of 0.
inline uint64_t scale_frames(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return denominator == 0 ? 0
                            : static_cast<uint64_t>(static_cast<unsigned __int128>(value) * numerator / denominator);
}

// The source position `buffer` has played up to once the device has played `played`
// frames, its converted part ending at device frame `device_end`.
inline SourcePosition played_source_position(const QueuedBuffer &buffer, uint64_t played, uint64_t device_end) {
    if (!buffer.started || played <= buffer.device_start) {
        return buffer.started ? buffer.source_start : buffer.position;
    }
    const SourcePosition source_end = std::min(buffer.position, SourcePosition{buffer.frames} << 16);
    return buffer.source_start + scale_frames(source_end - buffer.source_start,
                                              std::min(played, device_end) - buffer.device_start,
                                              device_end - buffer.device_start);
}

} // namespace sotto::platform
