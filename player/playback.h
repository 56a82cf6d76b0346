// The player's loop over its stream names.
#pragma once

#include <span>

#include "player/player_engine.h"
#include "player/stop_signals.h"

namespace sotto {

// Plays each named stream in turn on the started output. Stops early when a stop
// signal arrives or an output write fails; after a stop signal the output has been
// told to drop what it still holds. Ends by stopping the output, which plays out the
// rest unless a stop signal interrupts the engine.
void play_streams(Engine *engine, std::span<char *> names, const StopSignals &signals, const RunReport &report);

} // namespace sotto
