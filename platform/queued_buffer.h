// A buffer queued on a sound device that converts it (playback rate, volume) on its
// way out: how far the conversion has come, and where its frames went in the device's
// own count of frames, so that the played position maps back to the buffer's frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/platform_result.h"
#include "platform/ring_queue.h"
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

    // Converts what follows of the buffer (to playback rate `rate`, then at volume
    // `volume`) into up to `room` frames at `out`, which the device plays from its frame
    // `device_frame` on; returns how many frames it made.
    std::size_t convert_into(int16_t *out, std::size_t room, uint64_t device_frame, uint32_t channels, uint32_t rate,
                             uint32_t volume) {
        if (!started) {
            started = true;
            device_start = device_frame;
            source_start = position;
        }
        const std::size_t made = resample_frames(header->data, frames, channels, position, rate, out, room);
        apply_volume(out, made, channels, volume);
        return made;
    }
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

// The header bits from prepare to done, as every such device sets them.
inline PlatformResult prepare_header(WaveHeader &header) {
    if (header.data == nullptr) {
        return PlatformResult::failed;
    }
    header.set(HEADER_PREPARED);
    return PlatformResult::ok;
}

inline PlatformResult unprepare_header(WaveHeader &header) {
    if (header.has(HEADER_QUEUED)) {
        return PlatformResult::still_playing;
    }
    header.clear(HEADER_PREPARED);
    return PlatformResult::ok;
}

// Whether `header` may be written: prepared, and not queued already.
inline PlatformResult check_writable(const WaveHeader &header) {
    if (!header.has(HEADER_PREPARED)) {
        return PlatformResult::not_prepared;
    }
    return header.has(HEADER_QUEUED) ? PlatformResult::still_playing : PlatformResult::ok;
}

// Marks `header` queued on a device that plays `channels` channels, and describes it.
inline QueuedBuffer queue_header(WaveHeader &header, uint32_t channels) {
    QueuedBuffer queued;
    queued.header = &header;
    queued.frames = header.length / (2 * channels);
    header.clear(HEADER_DONE);
    header.set(HEADER_QUEUED);
    return queued;
}

inline void give_back(WaveHeader &header) {
    header.clear(HEADER_QUEUED);
    header.set(HEADER_DONE);
}

// Moves the buffers at the front of `queued` that were converted in full, ending at the
// device frames `ends` (in order), behind those in flight.
template <typename Buffer>
void hand_over_converted(RingQueue<Buffer> &queued, RingQueue<Buffer> &in_flight, const std::vector<uint64_t> &ends) {
    for (uint64_t end : ends) {
        Buffer done = queued.front();
        done.device_end = end;
        queued.pop_front();
        in_flight.push_back(done);
    }
}

// Gives back every buffer of `queue` and empties it.
inline void give_back_all(RingQueue<QueuedBuffer> &queue) {
    for (std::size_t i = 0; i < queue.size(); ++i) {
        give_back(*queue[i].header);
    }
    queue.clear();
}

// Gives back the buffers at the front of `in_flight` whose device end has played
// (`played_for(buffer)` says how far the device has played for it), adding their frames
// to `completed`. True when `awaited` was one of them.
template <typename PlayedFor>
bool give_back_played(RingQueue<QueuedBuffer> &in_flight, PlayedFor played_for, const WaveHeader *awaited,
                      uint64_t &completed) {
    bool returned_awaited = false;
    while (!in_flight.empty() && in_flight.front().device_end <= played_for(in_flight.front())) {
        WaveHeader *header = in_flight.front().header;
        completed += in_flight.front().frames;
        in_flight.pop_front();
        give_back(*header);
        returned_awaited = returned_awaited || header == awaited;
    }
    return returned_awaited;
}

} // namespace sotto::platform
