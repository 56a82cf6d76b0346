// How far a PCM has played into the frames written to it, from the two measures it
// gives: the frames it no longer holds (its room) and the frames written less its delay.
//
// On a PCM of the kernel the two nearly agree. On a sound server's plugin they do not,
// and which one runs ahead depends on the server: the room grows only as the server
// asks for more audio, and may count as gone what the server still holds on its way
// out; the delay may be extrapolated from the server's last report of its position, and
// can pass the end of a short stream while the server still holds its last partial
// quantum. So the higher measure is the likely position, close enough to show and to
// give back buffers that more audio follows, while a frame has surely played only once
// both measures have passed it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sotto::platform {

class PlayedPosition {
public:
    // Each measure only moves on: a later, rounder reading never takes one back.
    void measure_room(uint64_t played) { by_room_ = std::max(by_room_, played); }
    void measure_delay(uint64_t played) { by_delay_ = std::max(by_delay_, played); }

    // Everything up to `played` is known to have played: the PCM ran dry or drained.
    void reached(uint64_t played) {
        measure_room(played);
        measure_delay(played);
    }

    // Starts again at `played` (a reset or a rewind).
    void restart_at(uint64_t played) { by_room_ = by_delay_ = played; }

    uint64_t by_room() const { return by_room_; }
    uint64_t likely() const { return std::max(by_room_, by_delay_); }
    uint64_t surely() const { return std::min(by_room_, by_delay_); }

private:
    uint64_t by_room_ = 0;
    uint64_t by_delay_ = 0;
};

} // namespace sotto::platform
