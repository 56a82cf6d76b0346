// Moves the input forward to a byte position: by seeking where the input can seek,
// otherwise by reading and discarding the bytes in between.
#pragma once

#include <cstdint>

#include "sotto/engine.h"

namespace sotto {

// The input's current position (bytes delivered since the start, or the last seek).
uint64_t input_position(const Engine *engine);

// The input's size in bytes; 0 when it is not known.
uint64_t input_size(const Engine *engine);

// STATUS_OK once the input is at `target` or beyond, else the failing read's status
// (STATUS_END_OF_INPUT when the input ends first, or when the engine is interrupted
// while bytes are read over).
int32_t advance_input_to(Engine *engine, uint64_t target);

} // namespace sotto
