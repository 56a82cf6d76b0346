// Moves the input forward to a byte position: by seeking where the input can seek,
// otherwise by reading and discarding the bytes in between.
#pragma once

#include <cstdint>

#include "sotto/engine.h"

namespace sotto {

// The input's current position (bytes delivered since the start, or the last seek).
uint32_t input_position(const Engine *engine);

// STATUS_OK once the input is at `target` or beyond, else the failing read's status.
int32_t advance_input_to(Engine *engine, uint32_t target);

} // namespace sotto
