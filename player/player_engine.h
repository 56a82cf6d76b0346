// The engine the player drives: created with the built-in modules registered, and an
// error callback that shows nothing but remembers a failed output write.
#pragma once

#include <memory>

#include "sotto/sotto.h"

namespace sotto {

// What the player learns from the engine's failure reports during a run.
struct RunReport {
    bool output_write_failed = false;
};

struct EngineDeleter {
    void operator()(Engine *engine) const { engine_delete(engine); }
};

using EngineHandle = std::unique_ptr<Engine, EngineDeleter>;

// None when the engine cannot be created. `report` must outlive the engine.
EngineHandle create_player_engine(RunReport &report);

} // namespace sotto
