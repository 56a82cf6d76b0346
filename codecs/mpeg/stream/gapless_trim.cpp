/*
 * Cuts frames off the start of a stream and keeps its latest ones back, passing each decoded block
 * through a ring. After configure() sets both amounts, apply() uses up the skip first, then trades
 * the block for the oldest frames beyond the hold. Ring positions count frames; channels_ turns
 * them into sample offsets.
 */
#include "codecs/mpeg/stream/gapless_trim.h"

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
    // held_ has room for kMaxHold frames plus one block, so a larger hold would overrun it.
    hold_ = std::min(hold, kMaxHold);
    held_frames_ = 0;
    ring_frames_ = hold_ + kMaxFrame;
    first_held_ = 0;
}

void GaplessTrim::restart() {
    skip_ = 0;
    held_frames_ = 0;
}

void GaplessTrim::to_ring(uint32_t at, const int16_t *samples, uint32_t frames) {
    const uint32_t before_end = std::min(frames, ring_frames_ - at);
    std::memcpy(held_.data() + at * channels_, samples, before_end * channels_ * sizeof(int16_t));
    std::memcpy(held_.data(), samples + before_end * channels_, (frames - before_end) * channels_ * sizeof(int16_t));
}

void GaplessTrim::from_ring(uint32_t at, int16_t *samples, uint32_t frames) {
    const uint32_t before_end = std::min(frames, ring_frames_ - at);
    std::memcpy(samples, held_.data() + at * channels_, before_end * channels_ * sizeof(int16_t));
    std::memcpy(samples + before_end * channels_, held_.data(), (frames - before_end) * channels_ * sizeof(int16_t));
}

// Hands out at most kMaxFrame frames a call, so 4095 held frames take four calls, the last giving
// 639.
uint32_t GaplessTrim::release(int16_t *samples) {
    const uint32_t frames = std::min(held_frames_, kMaxFrame);
    from_ring(first_held_, samples, frames);
    first_held_ = (first_held_ + frames) % ring_frames_;
    held_frames_ -= frames;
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
        // Later blocks now pass straight through until configure() is called again.
        hold_ = 0;
        return frames;
    }
    channels_ = channels;
    sample_rate_ = sample_rate;

    // At most hold_ frames are held between calls, so the block fits after them.
    to_ring((first_held_ + held_frames_) % ring_frames_, samples, frames);
    const uint32_t total = held_frames_ + frames;
    const uint32_t deliver = total > hold_ ? total - hold_ : 0;
    // Overwrites the block, which the ring already holds. With a hold of 1000, a first block of
    // 1152 delivers 152 and the next delivers 1152.
    from_ring(first_held_, samples, deliver);
    first_held_ = (first_held_ + deliver) % ring_frames_;
    held_frames_ = total - deliver;
    return deliver;
}

} // namespace sotto::mpeg
