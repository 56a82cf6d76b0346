// Vorbis and Opus streams keep their channels in the Vorbis order (front left, centre,
// front right, ...); the engine's PCM is in the order of WAVE files and sound devices
// (front left, front right, centre, LFE, ...), which FLAC uses too.
#pragma once

#include <cstdint>

namespace sotto {

// Reorders `frames` interleaved frames of `channels` (1 to 8) samples in place.
void vorbis_to_wave_order(int16_t *samples, uint32_t frames, uint32_t channels);

} // namespace sotto
