/*
 * Trims decoded samples in place: leading frames are dropped while a skip count lasts, and the
 * rest pass through a delay buffer that keeps the newest ones back. Blocks go through apply; what
 * is still held at the end is discarded or drained with release.
 */
#include "codecs/mpeg/gapless_trim.h"

#include <algorithm>
#include <cstring>

namespace sotto::mpeg {

void GaplessTrim::clear() {
    skip_ = 0;
    hold_ = 0;
    held_frames_ = 0;
}

void GaplessTrim::configure(uint32_t skip, uint32_t hold) {
    skip_ = skip;
    // The cap lets a full hold plus one block of kMaxFrame frames fit in held_.
    hold_ = std::min(hold, kMaxHold);
    held_frames_ = 0;
}

void GaplessTrim::restart() {
    skip_ = 0;
    held_frames_ = 0;
}

// Hands out at most kMaxFrame frames a call, oldest first, so a long hold takes repeated calls:
// 2000 held frames come out as 1152, then 848.
uint32_t GaplessTrim::release(int16_t *samples) {
    const uint32_t frames = std::min(held_frames_, kMaxFrame);
    std::memcpy(samples, held_.data(), frames * channels_ * sizeof(int16_t));
    held_frames_ -= frames;
    std::memmove(held_.data(), held_.data() + frames * channels_, held_frames_ * channels_ * sizeof(int16_t));
    return frames;
}

uint32_t GaplessTrim::apply(int16_t *samples, uint32_t frames, uint32_t channels, uint32_t sample_rate) {
    frames = std::min(frames, kMaxFrame);
    channels = std::clamp(channels, 1u, 2u);
    if (skip_ != 0) {
        const uint32_t drop = std::min(skip_, frames);
        std::memmove(samples, samples + drop * channels, (frames - drop) * channels * sizeof(int16_t));
        frames -= drop;
        skip_ -= drop;
    }
    if (hold_ == 0) return frames;
    if (held_frames_ != 0 && (channels != channels_ || sample_rate != sample_rate_)) {
        // Another stream was joined on: what is held is the padding of the one before,
        // and this one's end is not the encoder's.
        held_frames_ = 0;
        hold_ = 0;
        return frames;
    }
    channels_ = channels;
    sample_rate_ = sample_rate;

    std::memcpy(held_.data() + held_frames_ * channels, samples, frames * channels * sizeof(int16_t));
    const uint32_t total = held_frames_ + frames;
    // held_frames_ never exceeds hold_, so deliver never exceeds the frames just appended. With
    // hold_ 1000, 600 held and 1152 new, 752 go out and 1000 stay.
    const uint32_t deliver = total > hold_ ? total - hold_ : 0;
    std::memcpy(samples, held_.data(), deliver * channels * sizeof(int16_t));
    held_frames_ = total - deliver;
    std::memmove(held_.data(), held_.data() + deliver * channels, held_frames_ * channels * sizeof(int16_t));
    return deliver;
}

} // namespace sotto::mpeg
