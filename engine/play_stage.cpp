/*
 * Cuts decoded frames down to the chosen range and applies gain and fades. take clips a block by
 * its position in the current pass and gives the rest to accept, which writes it at once or, with
 * a fade-out, queues it in held_ until it is certain not to belong to the last frames. release
 * empties that queue, ramped down at the end of the stream. emitted_ runs on across passes, so a
 * loop fades in once, at its very start, and out once, at its very end.
 */
#include "engine/play_stage.h"

#include <algorithm>

#include "engine/gain_factor.h"
#include "engine/play_values.h"

namespace sotto {
namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr uint64_t kMillisecondsPerSecond = 1000;

// round(amount / per_second x rate) in whole frames, without overflow.
uint64_t frames_of(uint64_t amount, uint64_t per_second, uint32_t rate) {
    // Half the divisor is added for rounding: 20,000 ns at 48000 Hz are 0.96 frames, and
    // (960,000,000 + 500,000,000) / 1,000,000,000 gives 1.
    const unsigned __int128 frames = (static_cast<unsigned __int128>(amount) * rate + per_second / 2) / per_second;
    return frames > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(frames);
}

// Rounded half away from zero and held within 16 bits; |sample x factor| stays far
// below the 2^31 the conversion takes.
int16_t scaled(int16_t sample, double factor) {
    const double value = sample * factor;
    // The cast cuts towards zero, so half is added in the direction of the sign first: -2.5
    // becomes -3.0 and then -3. 32767 at a factor of 10 is 327670, which the clamp brings back to
    // 32767.
    const int32_t rounded = static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
    return static_cast<int16_t>(std::clamp(rounded, -32768, 32767));
}

void append_scaled(const int16_t *samples, std::size_t count, double factor, std::vector<int16_t> &out) {
    const std::size_t at = out.size();
    out.resize(at + count);
    int16_t *to = out.data() + at;
    if (factor == 1.0) {
        std::copy_n(samples, count, to);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) to[i] = scaled(samples[i], factor);
}

} // namespace

PlayStage::PlayStage(const PlaySettings &settings) : settings_(settings) {}

void PlayStage::set_rate(uint32_t rate) {
    rate_ = rate;
    begin_ = frames_of(settings_.start_ns, kNanosecondsPerSecond, rate);
    if (settings_.length_ns) {
        const uint64_t length = frames_of(*settings_.length_ns, kNanosecondsPerSecond, rate);
        // The sum cannot wrap: a length that reaches too far ends at UINT64_MAX, the same end as
        // without a length.
        end_ = begin_ + std::min(length, UINT64_MAX - begin_);
    }
    fade_ = frames_of(settings_.fade_ms, kMillisecondsPerSecond, rate);
    // Endless passes have no last frame to fade towards, so nothing is held back for them.
    fade_out_ = fade_ != 0 && settings_.passes != PLAY_LOOP_FOREVER;
}

void PlayStage::set_gain_factor(double factor) {
    static const double lowest = gain_factor(kLowestGainDb), highest = gain_factor(kHighestGainDb);
    factor_ = factor > lowest ? (factor < highest ? factor : highest) : lowest; // a NaN becomes the lowest
}

bool PlayStage::take(std::span<const int16_t> samples, uint32_t channels, std::vector<int16_t> &out) {
    // Keeps the division below from a zero divisor; such a block moves nothing on.
    if (channels == 0) return pass_position_ >= end_;
    const uint64_t frames = samples.size() / channels;
    const uint64_t first = pass_position_;
    pass_position_ += frames;
    // With begin_ 100 and a block of 64 frames starting at 64, from is 100 and to is 128: the
    // first 36 frames are skipped and 28 go on. A block wholly outside the range leaves from >= to
    // and only moves the position.
    const uint64_t from = std::max(first, begin_);
    const uint64_t to = std::min(pass_position_, end_);
    if (from < to) {
        accept(samples.subspan((from - first) * channels, (to - from) * channels), channels, out);
        pass_frames_ += to - from;
    }
    return pass_position_ >= end_;
}

bool PlayStage::next_pass(bool can_rewind) {
    // Counted before the comparison: with 2 passes the first call sees 1 < 2 and goes on, the
    // second sees 2 < 2 and ends.
    ++passes_done_;
    const bool played = pass_frames_ != 0;
    pass_frames_ = 0;
    if (!played || !can_rewind) return false;
    return settings_.passes == PLAY_LOOP_FOREVER || passes_done_ < settings_.passes;
}

uint64_t PlayStage::held_frames() const {
    return held_channels_ == 0 ? 0 : (held_.size() - held_offset_) / held_channels_;
}

double PlayStage::fade_in_gain(uint64_t index) const {
    // With fade_ 4 the gains are 0, 0.25, 0.5 and 0.75, then 1. A fade_ of 0 never reaches the
    // division.
    return index < fade_ ? static_cast<double>(index) / static_cast<double>(fade_) : 1.0;
}

// Without a fade-out every frame goes out at once. With one, the last fade_ frames
// stay behind, and until 2 x fade_ frames came all of them: a shorter stream splits
// its length between the two ramps.
void PlayStage::accept(std::span<const int16_t> samples, uint32_t channels, std::vector<int16_t> &out) {
    if (!fade_out_) {
        emit_frames(samples.data(), samples.size() / channels, channels, out);
        return;
    }
    // held_ has a single channel count for all its frames, so those in the old layout must leave
    // before others are added.
    if (holds() && held_channels_ != channels) release(out, false);
    held_channels_ = channels;
    held_.insert(held_.end(), samples.begin(), samples.end());
    taken_ += samples.size() / channels;
    if (taken_ < 2 * fade_ || held_frames() <= fade_) return;
    // With fade_ 100 and 150 frames held, a block of 100 makes 250: 150 go out and 100 stay.
    const uint64_t ready = held_frames() - fade_;
    emit_frames(held_.data() + held_offset_, ready, channels, out);
    held_offset_ += static_cast<std::size_t>(ready) * channels;
    // Moving the rest to the front only when more than half is used up means that fewer samples
    // are moved than dropped.
    if (held_offset_ > held_.size() / 2) {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(held_offset_));
        held_offset_ = 0;
    }
}

void PlayStage::release(std::vector<int16_t> &out, bool at_end) {
    const uint64_t count = held_frames();
    // The whole range is held when it is shorter than both ramps: each takes half.
    const bool split = at_end && emitted_ == 0 && count < 2 * fade_;
    // With fade_ 100 and 151 frames held, 75 ramp up and 76 ramp down. A single frame gives a
    // fade_in of 0, which the test of index keeps out of the division.
    const uint64_t fade_in = split ? count / 2 : fade_;
    const uint64_t fade_out = split ? count - fade_in : fade_;
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t index = emitted_;
        // Reaches 0 on the last frame, so a fade-out ends at a gain of exactly 0.
        const uint64_t from_end = count - 1 - k;
        double ramp = index < fade_in ? static_cast<double>(index) / static_cast<double>(fade_in) : 1.0;
        if (at_end && from_end < fade_out) ramp *= static_cast<double>(from_end) / static_cast<double>(fade_out);
        emit(held_.data() + held_offset_, held_channels_, ramp, out);
        held_offset_ += held_channels_;
    }
    held_.clear();
    held_offset_ = 0;
}

// Frames of the fade-in one by one, the rest at the gain alone.
void PlayStage::emit_frames(const int16_t *frames, uint64_t count, uint32_t channels, std::vector<int16_t> &out) {
    uint64_t k = 0;
    for (; k < count && emitted_ < fade_; ++k) emit(frames + k * channels, channels, fade_in_gain(emitted_), out);
    append_scaled(frames + k * channels, static_cast<std::size_t>(count - k) * channels, factor_, out);
    // emit has already counted the k frames of the fade-in, so only the others are added.
    emitted_ += count - k;
}

void PlayStage::emit(const int16_t *frame, uint32_t channels, double ramp, std::vector<int16_t> &out) {
    append_scaled(frame, channels, factor_ * ramp, out);
    ++emitted_;
}

} // namespace sotto
