// The play control options handed to the engine, which applies them to every stream.
#pragma once

#include "player/options.h"
#include "sotto/sotto.h"

namespace sotto {

// Sets the engine properties of the options given; the others stay unset.
void set_play_properties(Engine *engine, const PlayControlOptions &play);

} // namespace sotto
