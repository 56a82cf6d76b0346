#include "platform/fade_out.h"

namespace sotto::platform {

void fade_out(int16_t *samples, std::size_t frames, uint32_t channels) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
        // Integer steps: frame 0 keeps its level, the step after the last would be 0.
        const int64_t level = static_cast<int64_t>(frames - frame);
        for (uint32_t channel = 0; channel < channels; ++channel) {
            int16_t &sample = samples[frame * channels + channel];
            sample = static_cast<int16_t>(sample * level / static_cast<int64_t>(frames));
        }
    }
}

} // namespace sotto::platform
