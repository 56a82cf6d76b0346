/*
 * Folds interleaved PCM into one channel, front to back within the caller's buffer.
 */
#include "codecs/library_codec/mono_mode.h"

namespace sotto {

uint32_t apply_mono_mode(int32_t mono_mode, int16_t *samples, uint32_t frames, uint32_t channels) {
    if (channels < 2 || mono_mode < 1 || mono_mode > 3) return channels;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const int16_t *in = samples + static_cast<std::size_t>(frame) * channels;
        int32_t value = 0;
        // The sum is taken in 32 bits and the shift rounds down: -3 and 0 give -2.
        if (mono_mode == 3)
            value = (int32_t{in[0]} + in[1]) >> 1;
        else
            value = in[mono_mode - 1];
        // Index `frame` lies before the next frame's input, so no unread sample is overwritten.
        samples[frame] = static_cast<int16_t>(value);
    }
    return 1;
}

} // namespace sotto
