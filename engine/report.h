// The engine's own failure reports: category "internal error", status STATUS_INTERNAL.
#pragma once

#include <cstdint>

#include "sotto/engine.h"

namespace sotto {

// Passes `message` to the engine's ErrorCallback (when one is installed) and returns
// STATUS_INTERNAL, so that callers can write `return report_internal(engine, "...")`.
int32_t report_internal(Engine *engine, const char *message);

} // namespace sotto
