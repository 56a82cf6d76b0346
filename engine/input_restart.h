// Playing the started stream again from its first byte, as input_start began it.
#pragma once

#include <cstdint>

#include "sotto/engine.h"

namespace sotto {

// Stops the codec, moves a seekable input back to its start and starts the codec on
// it again (scanning it as input_start does), without reopening the input or choosing
// the codec anew. STATUS_FAILED for an input that cannot seek.
int32_t restart_input(Engine *engine);

} // namespace sotto
