// The two things the decode step does with a decoded block on the output side.
#pragma once

#include <cstdint>

#include "sotto/engine.h"

namespace sotto {

// Sends the format of `pcm` as a control request with `changes` as the mask; returns
// STATUS_NO_OUTPUT_MODULE when the output has none, STATUS_OK otherwise.
int32_t announce_format(Engine *engine, const PcmBlock &pcm, uint32_t changes);

// Takes the output's delay into the PcmBlock, when the output reports one, and writes
// `frames` frames of the given format.
void write_frames(Engine *engine, const void *data, uint32_t frames, const AudioFormat &format);

} // namespace sotto
