// Gapless length: drops the samples an encoder put before the audio (together with the
// decoder's own delay) and after it. The end of the stream is known only when the
// input ends, so the last `hold` decoded samples are kept back until more follow; at
// the end they are the padding and are dropped (or, where the input was cut short of
// the encoder's end, released as audio).
#pragma once

#include <array>
#include <cstdint>

namespace sotto::mpeg {

// The decoder's own delay: the first output sample that reflects the first input
// sample of the encoder comes this many samples late (hybrid filter bank overlap plus
// polyphase synthesis).
inline constexpr uint32_t kDecoderDelay = 529;

class GaplessTrim {
public:
    // Trims nothing and holds nothing, until configured.
    void clear();
    // From now on drop `skip` samples (per channel) and keep `hold` samples back.
    void configure(uint32_t skip, uint32_t hold);
    // After a seek: what is held belongs to the old position; nothing is skipped, and
    // the end is still trimmed.
    void restart();
    // Trims a block of `frames` decoded frames of `channels` interleaved samples in
    // place; returns how many frames remain at the start of `samples` to deliver.
    uint32_t apply(int16_t *samples, uint32_t frames, uint32_t channels, uint32_t sample_rate);
    // The input ended: the held samples are the padding.
    void finish() { held_frames_ = 0; }
    // The input ended early, before the encoder's last frame: what is held is audio.
    // Copies it to `samples` and returns its frames (of channels() and sample_rate()).
    uint32_t release(int16_t *samples);

    uint32_t held_frames() const { return held_frames_; }
    uint32_t channels() const { return channels_; }
    uint32_t sample_rate() const { return sample_rate_; }

    uint32_t skip() const { return skip_; }
    uint32_t hold() const { return hold_; }

private:
    static constexpr uint32_t kMaxHold = 4095;
    static constexpr uint32_t kMaxFrame = 1152;

    // Between the ring and `samples`, `frames` frames from ring frame `at` on.
    void to_ring(uint32_t at, const int16_t *samples, uint32_t frames);
    void from_ring(uint32_t at, int16_t *samples, uint32_t frames);

    uint32_t skip_ = 0;
    uint32_t hold_ = 0;
    uint32_t held_frames_ = 0;
    uint32_t channels_ = 0;
    uint32_t sample_rate_ = 0;
    // The held frames are a ring of hold_ + kMaxFrame frames from frame first_held_: a
    // block goes in after them and what is delivered comes out from their start, so
    // nothing held is moved. Not zeroed: only samples written before are read, and the
    // pages of the room a stream's hold does not need are never touched.
    uint32_t ring_frames_ = kMaxFrame;
    uint32_t first_held_ = 0;
    std::array<int16_t, (kMaxHold + kMaxFrame) * 2> held_;
};

} // namespace sotto::mpeg
