// A buffer queued on a device that converts it (playback rate, volume) as it writes it
// to the sound system: how far it has been converted, and where its audio lies among
// the frames written to the device, so that the device can tell how much of it has
// played.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/sample_transform.h"
#include "platform/wave_header.h"

namespace sotto::platform {

// value x numerator / denominator without overflow; 0 for a zero denominator.
inline uint64_t scale_frames(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return denominator == 0 ? 0
                            : static_cast<uint64_t>(static_cast<unsigned __int128>(value) * numerator / denominator);
}

struct QueuedBuffer {
    WaveHeader *header = nullptr;
    uint32_t frames = 0;
    SourcePosition position = 0; // next source frame to convert
    bool started = false;
    uint64_t device_start = 0; // device frame at which `source_start` was written
    SourcePosition source_start = 0;
    uint64_t device_end = 0; // once fully written

    // The source position the device has reached once it has played up to device frame
    // `played` (past device_start), of the audio written of this buffer up to device
    // frame `written_end`.
    SourcePosition source_reached(uint64_t played, uint64_t written_end) const {
        const SourcePosition source_end = std::min(position, SourcePosition{frames} << 16);
        return source_start +
               scale_frames(source_end - source_start, played - device_start, written_end - device_start);
    }
};

} // namespace sotto::platform
