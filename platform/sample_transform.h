// What a sound device does in software: the playback-rate change (linear
// interpolation between source frames) and the left/right volume levels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sotto::platform {

// Whether both levels of the volume word keep the samples unchanged.
bool volume_is_full(uint32_t volume_word);

// Fixed-point read position in a buffer of source frames: frame index in the high bits,
// fraction in the low 16.
using SourcePosition = uint64_t;

// Writes up to `out_frames` frames resampled from `source` (interleaved 16-bit, `frames`
// frames of `channels` samples) starting at `position` and stepping by `rate` (16.16;
// 0x10000 copies). Returns the frames written and advances `position`; the source is
// used up once the position reaches `frames`.
std::size_t resample_frames(const uint8_t *source, uint32_t frames, uint32_t channels, SourcePosition &position,
                            uint32_t rate, int16_t *out, std::size_t out_frames);

// Scales the samples by the volume word's levels (left level in the low 16 bits for
// even channels, right level in the high 16 bits for odd ones): a sample becomes
// sample x level / 65535, truncated toward zero, except that 65535 and 65534 (what a
// volume of 100 percent sets) keep it unchanged.
void apply_volume(int16_t *samples, std::size_t frames, uint32_t channels, uint32_t volume_word);

} // namespace sotto::platform
