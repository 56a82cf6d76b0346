// Publishes the fields of an ID3v1 tag at the end of an open file as the stream's
// "id3/..." properties, without moving the file's position.
#pragma once

#include "sotto/engine.h"

namespace sotto {

void read_id3v1_tag(int descriptor, Engine *engine);

} // namespace sotto
