// Publishes the fields of an ID3v1 tag at the end of an open stream as the stream's
// "id3/..." properties and leaves the stream at its start.
#pragma once

#include <cstdio>

#include "sotto/engine.h"

namespace sotto {

void read_id3v1_tag(std::FILE *stream, Engine *engine);

} // namespace sotto
