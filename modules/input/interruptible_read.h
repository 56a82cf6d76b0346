// Reads of a descriptor whose bytes may be slow to come: a pipe, standard input, a
// terminal or a socket. Every wait for bytes is made in short slices, each of which
// looks whether the engine was interrupted, so that a stop request that comes at any
// moment, even just before a read, ends that read within one slice instead of leaving
// it to wait for the writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sotto/engine.h"

namespace sotto {

// Waits until `descriptor` has something to read (bytes, its end or an error); false
// when the engine is interrupted first.
bool await_readable(int descriptor, const Engine *engine);

// One read() of up to `count` bytes; where the stream may wait for its writer
// (`may_wait`), after await_readable. Returns how many bytes came: 0 at the end, after
// an error or when the engine is interrupted.
std::size_t read_once(int descriptor, uint8_t *out, std::size_t count, const Engine *engine, bool may_wait);

} // namespace sotto
