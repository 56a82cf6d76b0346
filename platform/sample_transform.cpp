/*
 * Turns source PCM into what a device plays, in two steps that QueuedBuffer::convert_into runs in
 * order: resample_frames walks the source at the playback rate, then apply_volume scales the
 * result in place. Nothing is kept here between calls; the caller's 16.16 position carries the
 * conversion from one output block to the next.
 */
#include "platform/sample_transform.h"

#include <algorithm>
#include <cstring>

namespace sotto::platform {

namespace {

constexpr uint32_t UNIT = 0x10000;
constexpr int32_t FULL_LEVEL = 0xFFFF;

int16_t sample_at(const uint8_t *source, std::size_t index) {
    int16_t value;
    std::memcpy(&value, source + 2 * index, sizeof value);
    return value;
}

// A volume of 100 percent comes out as level 65534, one below the top: it keeps the
// samples as they are too, instead of taking one step off every sample.
int32_t gain_level(uint32_t level) { return level >= FULL_LEVEL - 1 ? FULL_LEVEL : static_cast<int32_t>(level); }

} // namespace

std::size_t resample_frames(const uint8_t *source, uint32_t frames, uint32_t channels, SourcePosition &position,
                            uint32_t rate, int16_t *out, std::size_t out_frames) {
    const SourcePosition end = SourcePosition{frames} << 16;
    if (rate == 0) {
        rate = UNIT;
    }
    std::size_t written = 0;
    // Copying is right only at normal speed on a whole frame: after a rate change the position can
    // keep a fraction, such as 0x18000, and must go on interpolating.
    if (rate == UNIT && (position & (UNIT - 1)) == 0) {
        const std::size_t first = position >> 16;
        const std::size_t count = first < frames ? std::min<std::size_t>(out_frames, frames - first) : 0;
        std::memcpy(out, source + 2 * first * channels, 2 * count * channels);
        position += SourcePosition{count} << 16;
        return count;
    }
    while (written < out_frames && position < end) {
        const std::size_t frame = position >> 16;
        // The last frame has no successor and is interpolated with itself: mono samples 0, 100 at
        // rate 0x8000 give 0, 50, 100, 100.
        const std::size_t next = frame + 1 < frames ? frame + 1 : frame;
        const int32_t fraction = static_cast<int32_t>(position & (UNIT - 1));
        for (uint32_t c = 0; c < channels; ++c) {
            const int32_t a = sample_at(source, frame * channels + c);
            const int32_t b = sample_at(source, next * channels + c);
            // b - a can reach 65535, and multiplied by a fraction of up to 65535 it would overflow
            // 32 bits.
            out[written * channels + c] = static_cast<int16_t>(a + int64_t{b - a} * fraction / int64_t{UNIT});
        }
        ++written;
        position += rate;
    }
    return written;
}

bool volume_is_full(uint32_t volume_word) {
    return gain_level(volume_word & 0xFFFF) == FULL_LEVEL && gain_level(volume_word >> 16) == FULL_LEVEL;
}

void apply_volume(int16_t *samples, std::size_t frames, uint32_t channels, uint32_t volume_word) {
    if (volume_is_full(volume_word)) {
        return;
    }
    const int32_t levels[2] = {gain_level(volume_word & 0xFFFF), gain_level(volume_word >> 16)};
    for (std::size_t i = 0; i < frames * channels; ++i) {
        const int32_t level = levels[(i % channels) & 1];
        // The product fits 32 bits, being at most 32768 x 65535 in size; sample 1000 at level
        // 32768 gives 500.
        samples[i] = static_cast<int16_t>(samples[i] * level / FULL_LEVEL);
    }
}

} // namespace sotto::platform
