// How a module describes a failure in words: through the engine's ErrorCallback,
// with the module's own number as the source, when the host installed a callback.
#pragma once

#include "sotto/engine.h"

namespace sotto {

inline void report_module_error(Engine *engine, const ModuleEntry *entry, const char *category, const char *message) {
    if (engine == nullptr || engine->error_callback == nullptr) return;
    engine->error_callback(engine->user_data, entry != nullptr ? entry->number : 0, 0, category, message);
}

} // namespace sotto
