// The loudness-matching gain of a stream, from the ReplayGain values its codec
// published as stream properties.
#pragma once

#include <cstdint>

#include "sotto/engine.h"
#include "sotto/play_controls.h"

namespace sotto {

// The gain for PLAY_REPLAYGAIN_TRACK or _ALBUM, as the factor it multiplies samples
// by: a tag's gain, lowered so that the tag's peak times the factor stays at or below
// 1; else an R128 gain plus the 5 dB between its reference and ReplayGain's; else the
// encoder header's gain. Album falls back to track; 1 when there is nothing.
double replay_gain_factor(PropertyList *stream_properties, int32_t mode);

} // namespace sotto
