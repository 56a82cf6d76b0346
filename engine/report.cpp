/*
 * Routes failure reports to the engine's error callback, dropping them when engine or callback is
 * null; report_internal returns STATUS_INTERNAL either way.
 */
#include "engine/report.h"

namespace sotto {

int32_t report_internal(Engine *engine, const char *message) {
    engine_report(engine, 0, "internal error", message);
    return STATUS_INTERNAL;
}

} // namespace sotto

extern "C" void engine_report(Engine *engine, int32_t source, const char *category, const char *message) {
    if (engine == nullptr || engine->error_callback == nullptr) {
        return;
    }
    engine->error_callback(engine->user_data, source, 0, category, message);
}
