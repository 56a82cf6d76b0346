// The player's mono options on decoded PCM: the first channel, the second, or both
// mixed, as one channel.
#pragma once

#include <cstdint>

namespace sotto {

// Rewrites `frames` interleaved frames of `channels` samples in place for `mono_mode`
// (0 all channels, 1 the first, 2 the second, 3 the mean of the first two) and returns
// the channel count of the result. Streams of one channel, and unknown modes, stay
// as they are.
uint32_t apply_mono_mode(int32_t mono_mode, int16_t *samples, uint32_t frames, uint32_t channels);

} // namespace sotto
