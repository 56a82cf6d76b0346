// The part of a stream that is played, its passes, its fades and its gain, worked on
// the decoded 16-bit frames: blocks of the codec go in, the frames to write come out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/play_settings.h"

namespace sotto {

class PlayStage {
public:
    explicit PlayStage(const PlaySettings &settings);

    // Turns the times into frame counts at the stream's rate; called before the first
    // block is taken.
    void set_rate(uint32_t rate);
    bool rate_known() const { return rate_ != 0; }
    // The first frame of the range, counted from the first frame of the audio.
    uint64_t range_begin() const { return begin_; }
    // The factor the samples are multiplied by, limited to the -60 to +20 dB the
    // controls allow.
    void set_gain_factor(double factor);

    // The pass goes on from frame `position` of the audio (after a seek there).
    void begin_pass(uint64_t position) { pass_position_ = position; }

    // One decoded block of the current pass, `channels` interleaved; the frames to
    // write now are appended to `out`. True when the pass has reached the range's end.
    bool take(std::span<const int16_t> samples, uint32_t channels, std::vector<int16_t> &out);

    // The current pass ended. True when another is to be played: the caller moves the
    // stream back to the range's start and calls begin_pass. A pass that played
    // nothing, or a stream that cannot be moved back, is the last.
    bool next_pass(bool can_rewind);

    // Appends what is held back: at the end, with the fade-out; otherwise (the next
    // block comes in another format) as it would have been written anyway.
    void release(std::vector<int16_t> &out, bool at_end);
    bool holds() const { return held_.size() > held_offset_; }
    uint32_t held_channels() const { return held_channels_; }

private:
    uint64_t held_frames() const;
    double fade_in_gain(uint64_t index) const;
    void accept(std::span<const int16_t> samples, uint32_t channels, std::vector<int16_t> &out);
    void emit_frames(const int16_t *frames, uint64_t count, uint32_t channels, std::vector<int16_t> &out);
    void emit(const int16_t *frame, uint32_t channels, double ramp, std::vector<int16_t> &out);

    PlaySettings settings_;
    double factor_ = 1.0;
    uint32_t rate_ = 0;
    uint64_t begin_ = 0;
    uint64_t end_ = UINT64_MAX;
    uint64_t fade_ = 0;
    bool fade_out_ = false; // the last frames are held back for it

    uint64_t pass_position_ = 0; // frames of the audio decoded in this pass
    uint64_t pass_frames_ = 0;   // of them within the range
    int32_t passes_done_ = 0;

    uint64_t taken_ = 0;   // frames of the range, all passes, taken so far
    uint64_t emitted_ = 0; // of them handed out
    std::vector<int16_t> held_;
    std::size_t held_offset_ = 0; // samples of held_ already handed out
    uint32_t held_channels_ = 0;
};

} // namespace sotto
